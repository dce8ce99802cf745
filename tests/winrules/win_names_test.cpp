// Windows' name rules: devices, letter case, the code page, forbidden
// characters, trimming and joining.
#include <gtest/gtest.h>

#include <string>

#include "winrules/win_names.h"

namespace {

TEST(IsWindowsDeviceName, DevicesWithAnyExtensionCaseAndTrailingBlanks)
{
    // The name counts up to its first dot, less the blanks before it: "COM1 .TXT" is COM1. The
    // bytes B9, B2 and B3 are superscript one, two and three, which count as port digits.
    const char* const devices[] = {
        "CON",        "con",         "Con.txt",  "PRN",    "AUX.",      "NUL  ",
        "nul.tar.gz", "COM1",        "com9.log", "COM0",   "LPT0",      "lpt9",
        "COM\xB9",    "LPT\xB2.TXT", "lpt\xB3",  "CONIN$", "conout$.x", "COM1 .TXT",
        "CON..",      "CON. .",      "AUX .",    "PRN.",
    };
    for (const char* name : devices)
        EXPECT_TRUE(IsWindowsDeviceName(name)) << name;
}

TEST(IsWindowsDeviceName, OrdinaryNamesThatLookAlike)
{
    // Near misses: a leading dot or blank, a missing or second digit, and B4, the byte right after
    // superscript three. CONIN and CONOUT are devices only with their dollar sign.
    const char* const files[] = {
        "",      "CO",     "CONSOLE", "CON1",  "CON_",     ".CON",  " CON",
        "XCON",  "COM",    "LPT",     "COM10", "COMA",     "LPT1X", "COM\xB4" /* acute accent */,
        "CONIN", "CONOUT", "CONIN$X", "NULL",  "AUXI.TXT", "COM 1",
    };
    for (const char* name : files)
        EXPECT_FALSE(IsWindowsDeviceName(name)) << name;
}

TEST(UpperWindows1252, LettersOfThePageAndBytesWithoutCapital)
{
    struct Case {
        unsigned char in, upper, ascii;
    };
    // Taking 0x20 off is not enough: y-diaeresis FF goes to 9F, not DF, and the letters at 9A, 9C
    // and 9E move by 0x10. F7 less 0x20 would be the multiplication sign, so it stays. Micro and
    // sharp s have no capital in the page.
    const Case cases[] = {
        {'a', 'A', 'A'},    {'z', 'Z', 'Z'},    {'A', 'A', 'A'},    {'`', '`', '`'},
        {'{', '{', '{'},    {'@', '@', '@'},    {0xE9, 0xC9, 0xE9},  // e-acute
        {0xE0, 0xC0, 0xE0}, {0xFE, 0xDE, 0xFE}, {0xF7, 0xF7, 0xF7},  // division sign
        {0xFF, 0x9F, 0xFF},                                          // y-diaeresis
        {0x9A, 0x8A, 0x9A}, {0x9C, 0x8C, 0x9C}, {0x9E, 0x8E, 0x9E},  // s-caron, oe, z-caron
        {0x8A, 0x8A, 0x8A}, {0xB5, 0xB5, 0xB5}, {0xDF, 0xDF, 0xDF},  // micro, sharp s
        {0xC9, 0xC9, 0xC9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpperWindows1252(c.in), c.upper) << std::hex << (unsigned)c.in;
        // The cast back keeps bytes from 0x80 up from turning negative where char is signed.
        EXPECT_EQ((unsigned char)UpperAscii((char)c.in), c.ascii) << std::hex << (unsigned)c.in;
    }
}

TEST(SameWindowsName, CaseBlindOverThePage)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // F7 and D7 lie 0x20 apart like a letter pair but are signs, so they differ. The A.TXTX pair
    // runs in both orders so that a prefix match on either side is caught.
    const Case cases[] = {
        {"readme.txt", "README.TXT", true},
        {"\xE9.TXT", "\xC9.TXT", true},
        {"\x9A", "\x8A", true},
        {"\xFF", "\x9F", true},
        {"\xF7", "\xD7", false},
        {"A.TXT", "A.TXTX", false},
        {"A.TXTX", "A.TXT", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameWindowsName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Windows1252, CodePointsBothWays)
{
    struct Case {
        unsigned char byte;
        unsigned codePoint;
    };
    const Case cases[] = {
        {0x41, 0x41},   {0x7F, 0x7F},   {0x80, 0x20AC}, {0x81, 0x81},  // undefined: C1
        {0x8D, 0x8D},   {0x8F, 0x8F},   {0x90, 0x90},   {0x9D, 0x9D}, {0x8A, 0x0160},
        {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0xA0},   {0xE9, 0xE9}, {0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1252ToUnicode(c.byte), c.codePoint) << std::hex << (unsigned)c.byte;
        EXPECT_EQ(UnicodeToWindows1252(c.codePoint), c.byte) << std::hex << c.codePoint;
    }
    // Code points outside the page give -1 and are not cut down to a byte: 0x100 would otherwise
    // come back as 0.
    for (unsigned codePoint : {0x100u, 0x2603u, 0x10000u})
        EXPECT_EQ(UnicodeToWindows1252(codePoint), -1) << std::hex << codePoint;
    // A full round trip also proves that no two bytes share a code point.
    for (unsigned byte = 0; byte < 256; ++byte)
        EXPECT_EQ(UnicodeToWindows1252(Windows1252ToUnicode((unsigned char)byte)), (int)byte);
}

TEST(Windows1252, Utf8BothWays)
{
    // Every byte of the page comes back from its UTF-8.
    for (int c = 1; c < 256; ++c) {
        // Three bytes are enough, since the page's code points all lie below 0x10000; the euro
        // sign takes three. The length is handed on, so no terminator is needed.
        char utf8[3];
        int length = Windows1252ToUtf8((unsigned char)c, utf8);
        // -2 is neither a byte nor the -1 for a character outside the page, so a reader that
        // writes nothing shows up.
        int byte = -2;
        ASSERT_EQ(Utf8ToWindows1252(utf8, (size_t)length, &byte), length) << c;
        EXPECT_EQ(byte, c);
    }
    struct Case {
        const char* utf8;
        int length;  // what the reader answers
        int byte;    // and the byte it gives, when it answers a length
    } const cases[] = {
        {"\xE2\x82\xAC", 3, 0x80},    // the euro sign
        {"\xC3\xA9", 2, 0xE9},        // e-acute
        {"\xE2\x98\x83", 3, -1},      // a snowman: not in the page
        {"\xF0\x9F\x98\x80", 4, -1},  // beyond the BMP
        {"\xC3", 0, 0},               // cut short
        {"\x80", 0, 0},               // a trail byte alone
        {"\xC3(", 0, 0},              // a lead without its trail
        {"\xFF", 0, 0},               // no such lead
    };
    // Two kinds of failure are kept apart. A well-formed character outside the page gives its
    // length and byte -1, so a caller can step over it; malformed or cut text gives length 0.
    for (const Case& c : cases) {
        int byte = -2;
        int length = Utf8ToWindows1252(c.utf8, std::string(c.utf8).size(), &byte);
        EXPECT_EQ(length, c.length) << c.utf8;
        // At length 0 nothing is asked of the byte.
        if (length > 0) {
            EXPECT_EQ(byte, c.byte) << c.utf8;
        }
    }
}

TEST(IsForbiddenNameChar, ControlsAndTheNineMarks)
{
    // Nine marks and three controls make 12; the 13th character is the literal's own NUL.
    for (unsigned char c : std::string("<>:\"/\\|?*\x01\x09\x1F", 13))
        EXPECT_TRUE(IsForbiddenNameChar(c)) << (unsigned)c;
    EXPECT_TRUE(IsForbiddenNameChar('\0'));
    // The blank is the first byte above the controls, and DEL (7F) is allowed although it is a
    // control character.
    for (unsigned char c : std::string(" .$%&'()+,;=@[]^_`{}~\x7F\x80\xA0\xFF"))
        EXPECT_FALSE(IsForbiddenNameChar(c)) << (unsigned)c;
}

TEST(IsForbiddenNameChar, EveryByteOfThePage)
{
    const std::string marks = "<>:\"/\\|?*";
    // The counter is wider than a byte on purpose: an unsigned char would wrap from 255 to 0 and
    // the loop would not end.
    for (unsigned c = 0; c < 256; ++c) {
        bool forbidden = c < 0x20 || marks.find((char)c) != std::string::npos;
        EXPECT_EQ(IsForbiddenNameChar((unsigned char)c), forbidden) << std::hex << c;
    }
}

TEST(TrimmedNameLength, TrailingDotsAndBlanksGo)
{
    struct Case {
        const char* name;
        size_t length;
    };
    // Dots and blanks go in any mix, so "README .. " ends at 6. Leading ones stay: " .A" keeps all
    // 3.
    const Case cases[] = {
        {"README", 6}, {"README.", 6}, {"README .. ", 6}, {"A B", 3},
        {" .A", 3},    {"...", 0},     {" ", 0},          {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimmedNameLength(c.name, std::string(c.name).size()), c.length) << c.name;
    // The first three bytes are "AB.", which trims to 2; the text behind them must not stop the
    // trimming.
    EXPECT_EQ(TrimmedNameLength("AB. CD", 3), 2u);  // only the first `length` bytes count
}

TEST(JoinWindowsPath, OneBackslashAndTheBufferSize)
{
    struct Case {
        const char* directory;
        const char* name;
        size_t size;
        const char* out;  // NULL: does not fit
    };
    // The size includes the NUL: AB, a backslash and CD need 6. A backslash is added only between
    // two non-empty parts and not after one already there, so an empty name leaves "ABCD" fitting
    // in 5.
    const Case cases[] = {
        {"C:\\SETUP", "X.DLL", 64, "C:\\SETUP\\X.DLL"},
        {"C:\\SETUP\\", "X.DLL", 64, "C:\\SETUP\\X.DLL"},
        {"C:", "X.DLL", 64, "C:\\X.DLL"},
        {"C:/SETUP/", "X.DLL", 64, "C:/SETUP/\\X.DLL"},  // the backslash is the only separator
        {"", "X.DLL", 64, "X.DLL"},
        {"C:\\SETUP", "", 64, "C:\\SETUP"},
        {"", "", 1, ""},
        {"AB", "CD", 6, "AB\\CD"},  // five characters and the NUL
        {"AB", "CD", 5, NULL},
        {"AB\\", "CD", 5, NULL},
        {"ABCD", "", 5, "ABCD"},
        {"ABCD", "", 4, NULL},
    };
    for (const Case& c : cases) {
        // Old text in the buffer shows that a join that does not fit leaves an empty string, not a
        // stale or half-written path.
        char out[64] = "stale";
        int joined = JoinWindowsPath(out, c.size, c.directory, c.name);
        EXPECT_EQ(joined != 0, c.out != NULL) << c.directory << " + " << c.name;
        EXPECT_STREQ(out, c.out != NULL ? c.out : "") << c.directory << " + " << c.name;
    }
    // With size 0 there is no room even for the NUL, so the call fails and writes nothing.
    char untouched[4] = "abc";
    EXPECT_EQ(JoinWindowsPath(untouched, 0, "A", "B"), 0);
    EXPECT_STREQ(untouched, "abc");  // a buffer of no bytes is not written
}

}  // namespace
