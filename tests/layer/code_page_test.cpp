// CharUpperA and lstrcmpiA over the ANSI code page, Windows-1252.
#include "layer_test_support.h"

namespace {

// The capital of every byte, as Windows-1252 has it: a-z, the accented
// lower-case letters 0xE0-0xFE except the division sign 0xF7, and the four
// whose capitals sit elsewhere in the page. Every other byte stays, among them
// the micro sign 0xB5 and sharp s 0xDF, whose capitals 1252 lacks.
unsigned char ExpectedUpper(unsigned c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return (unsigned char)(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return (unsigned char)c;
    }
}

TEST(CharUpper, EveryByteOfTheCodePage)
{
    for (unsigned c = 1; c < 256; ++c) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c);
        char text[2] = {(char)c, 0};
        EXPECT_EQ(CharUpperA(text), text);
        EXPECT_EQ((unsigned char)text[0], ExpectedUpper(c));
        // The one-character form: the byte in the low word of the argument.
        EXPECT_EQ((UINT_PTR)CharUpperA((LPSTR)(UINT_PTR)c), (UINT_PTR)ExpectedUpper(c));
    }
}

TEST(CharUpper, StringIsUpperCasedInPlaceUpToItsEnd)
{
    char text[] = "mfc30.dll caf\xE9\0tail";
    CharUpperA(text);
    EXPECT_STREQ(text, "MFC30.DLL CAF\xC9");
    EXPECT_STREQ(text + sizeof("mfc30.dll caf\xE9"), "tail");
}

TEST(CompareIgnoringCase, EqualityIsCaseBlind)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"[MFCDLL]", "[mfcdll]", true},
        {"caf\xE9", "CAF\xC9", true},
        {"\x9A", "\x8A", true},
        {"MFC30.DLL", "MFC30.DL", false},
        {"", "", true},
        {"a", "", false},
        // The soft hyphen has no weight in the locale's comparison: it is
        // passed over wherever it stands, as Wine answers the Windows build.
        {"[MFC\255DLL]", "[MFCDLL]", true},  // \255 is 0xAD
        {"[mfcdll]\255", "[MFCDLL]", true},
        {"\255\255", "", true},
        {"\255A", "B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(lstrcmpiA(c.a, c.b) == 0, c.equal);
    }
}

}  // namespace
