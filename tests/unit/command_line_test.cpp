/*
 * Checks two separate steps of reading a command line. CommandLineTail finds where the text behind
 * the program name starts, and TakeSwitchValue copies what follows a switch name, up to the first
 * space, into a MAX_PATH buffer. The tests call each on its own, mostly from tables of input and
 * expected result, so a tail found by one is not handed to the other. Quoted names also depend on
 * the ANSI code page, so those tests ask IsDBCSLeadByte first and skip where the code page does
 * not suit them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/command_line.h"
#ifndef _WIN32
#include "fault_plan.h"
#endif

namespace {

// The tail as a pointer into the command line it came from.
std::string TailOf(const std::string& commandLine, bool* inside = nullptr)
{
    // A copy, because CommandLineTail takes a writable pointer. The tail points into it, so the
    // return below must build its string before the copy goes away.
    std::string buffer = commandLine;
    LPSTR start = &buffer[0];
    LPSTR tail = CommandLineTail(start);
    // The end itself counts as inside: an empty tail points at the terminating null.
    if (inside)
        *inside = tail >= start && tail <= start + buffer.size();
    return tail;
}

// A quoted name ends at its closing quote, a plain one at the first byte of 0x20 or below; further
// bytes of that kind are then skipped. Bytes from 0x80 up would be negative as signed characters
// and must not pass for blanks.
TEST(CommandLineTail, SkipsProgramNameAndBlanks)
{
    struct Case {
        const char* what;
        std::string commandLine;
        const char* tail;
    };
    const Case cases[] = {
        {"plain name", "SETUP.EXE /LA.LST", "/LA.LST"},
        {"quoted name with a blank", "\"C:\\MY APP\\SETUP.EXE\" /LA.LST", "/LA.LST"},
        {"quoted name, tail glued on", "\"SETUP.EXE\"/LA.LST", "/LA.LST"},
        {"empty quoted name", "\"\" /LA.LST", "/LA.LST"},
        {"quoted name never closed", "\"C:\\SETUP.EXE /LA.LST", ""},
        {"name alone", "SETUP.EXE", ""},
        {"empty line", "", ""},
        {"blanks and tabs after the name", "SETUP.EXE \t  /LA.LST", "/LA.LST"},
        {"control characters after the name", "SETUP.EXE\x01\x1f\x20\x0d\x0a/LA.LST", "/LA.LST"},
        {"control characters end a plain name", "SETUP.EXE\x01/LA.LST", "/LA.LST"},
        {"only blanks after the name", "SETUP.EXE   \t", ""},
        {"blank inside the tail stays", "SETUP.EXE /LA.LST  /DX", "/LA.LST  /DX"},
        {"0x7F is part of a plain name", "SETUP\x7f/LA.LST /DX", "/DX"},
        {"bytes of 0x80 and above are part of a plain name", "C:\\\xc9T\xc9\xff\x80.EXE /LA.LST",
         "/LA.LST"},
        {"a tab inside a quoted name", "\"A\tB.EXE\" /LA.LST", "/LA.LST"},
    };
    for (const Case& c : cases) {
        bool inside = false;
        EXPECT_EQ(TailOf(c.commandLine, &inside), c.tail) << c.what;
        EXPECT_TRUE(inside) << c.what;
    }
}

TEST(CommandLineTail, TailIsInsideTheCommandLine)
{
    char line[] = "\"C:\\SETUP.EXE\"  /LA.LST";
    // The quotes stand at 0 and 13 and the blanks at 14 and 15, so the tail starts at 16.
    EXPECT_EQ(CommandLineTail(line), line + 16);
}

// With a double-byte ANSI code page, a lead byte takes the quote behind it
// along, so that quote does not close the name.
void CheckLeadByteTakesQuoteAlong()
{
    BYTE lead = 0;
    for (int b = 0x81; b <= 0xFE && lead == 0; ++b) {
        if (IsDBCSLeadByte((BYTE)b))
            lead = (BYTE)b;
    }
    // The skip returns from this helper only; its callers do nothing afterwards, so the test ends
    // as skipped.
    if (lead == 0)
        GTEST_SKIP() << "the ANSI code page has no lead bytes";
    // If the quote behind the lead byte closed the name, the tail would be B" /LA.LST instead.
    std::string line = "\"A";
    line += (char)lead;
    line += "\"B\" /LA.LST";
    EXPECT_EQ(TailOf(line), "/LA.LST");
}

TEST(CommandLineTail, LeadByteTakesQuoteAlong)
{
    CheckLeadByteTakesQuoteAlong();
}

#ifndef _WIN32
// Natively the layer's code page has no lead bytes; the seam gives it
// Shift-JIS's, as the Windows build gets them under Wine in a Japanese locale.
TEST(CommandLineTail, LeadByteTakesQuoteAlongInCodePage932)
{
    test_support::SeamGuard guard;
    fault_seam::SetLeadByteCodePage(932);
    CheckLeadByteTakesQuoteAlong();
}
#endif

// Where 0x81 is no lead byte, the quote behind it closes the name.
TEST(CommandLineTail, QuoteAfterSingleByteCharacterClosesName)
{
    if (IsDBCSLeadByte(0x81))
        GTEST_SKIP() << "0x81 is a lead byte in this ANSI code page";
    EXPECT_EQ(TailOf("\"A\x81\" /LA.LST"), "/LA.LST");
    // The second quote is already tail. Had 0x81 taken the first one along, the second would close
    // the name and leave /LA.LST.
    EXPECT_EQ(TailOf("\"A\x81\"\" /LA.LST"), "\" /LA.LST");
}

TEST(CommandLineTail, LeadByteAtEndDoesNotRunPastTheLine)
{
    // Whatever the code page, a name cut short after its last byte ends the line.
    for (int b = 0x80; b <= 0xFF; ++b) {
        // A lead byte here has only the terminating null behind it; stepping over both would leave
        // the buffer.
        std::string line = "\"A";
        line += (char)b;
        bool inside = false;
        EXPECT_EQ(TailOf(line, &inside), "") << "byte " << b;
        EXPECT_TRUE(inside) << "byte " << b;
    }
}

TEST(TakeSwitchValue, ValueRunsToFirstSpace)
{
    struct Case {
        const char* tail;
        const char* name;
        int result;
        const char* value;
    };
    // Only a space ends a value: tabs, quotes and further switches are copied as they stand.
    const Case cases[] = {
        {"/LA.LST /DX:\\APP", "/L", SWITCH_FOUND, "A.LST"},
        {"/LA.LST /DX:\\APP", "/D", SWITCH_FOUND, "X:\\APP"},
        {"/DX:\\APP /LSETUP.LST", "/L", SWITCH_FOUND, "SETUP.LST"},
        {"/DX:\\PROGRAM FILES\\APP", "/D", SWITCH_FOUND, "X:\\PROGRAM"},
        {"/L\"A B.LST\"", "/L", SWITCH_FOUND, "\"A"},
        // No blank between the switches: the first value runs on.
        {"/LA.LST/DX:\\Y", "/L", SWITCH_FOUND, "A.LST/DX:\\Y"},
        {"/LA.LST/DX:\\Y", "/D", SWITCH_FOUND, "X:\\Y"},
        {"/LA.LST\t/DX:\\Y", "/L", SWITCH_FOUND, "A.LST\t/DX:\\Y"},
        {"/LA.LST\t/DX:\\Y", "/D", SWITCH_FOUND, "X:\\Y"},
        // Leftmost occurrence, also inside another value or a word.
        {"/DX:\\A/LB.LST /LC.LST", "/L", SWITCH_FOUND, "B.LST"},
        {"SETUP/LA.LST", "/L", SWITCH_FOUND, "A.LST"},
        {"/L/LA.LST", "/L", SWITCH_FOUND, "/LA.LST"},
        // Empty values are values.
        {"/L SETUP.LST /DX:\\APP", "/L", SWITCH_FOUND, ""},
        {"/DX:\\APP /L", "/L", SWITCH_FOUND, ""},
        {"/LA.LST /D", "/D", SWITCH_FOUND, ""},
        // Missing.
        {"", "/L", SWITCH_MISSING, ""},
        {"/DX:\\APP", "/L", SWITCH_MISSING, ""},
        {"/", "/L", SWITCH_MISSING, ""},
        {"L/", "/L", SWITCH_MISSING, ""},
    };
    for (const Case& c : cases) {
        CHAR value[MAX_PATH];
        // The filler exposes a missing terminator, even behind an empty value.
        std::memset(value, '#', sizeof(value));
        EXPECT_EQ(TakeSwitchValue(c.tail, c.name, value), c.result) << c.tail << " " << c.name;
        // The buffer is not checked for a missing switch.
        if (c.result == SWITCH_FOUND) {
            EXPECT_STREQ(value, c.value) << c.tail << " " << c.name;
        }
    }
}

TEST(TakeSwitchValue, ValueMustFitPathBuffer)
{
    struct Case {
        size_t length;
        const char* after;
        int result;
    };
    // MAX_PATH counts the terminating null, so 259 characters fit and 260 do not, whether the line
    // ends there or another switch follows.
    const Case cases[] = {
        {MAX_PATH - 1, "", SWITCH_FOUND}, {MAX_PATH - 1, " /DX:\\APP", SWITCH_FOUND},
        {MAX_PATH, "", SWITCH_TOO_LONG},  {MAX_PATH, " /DX:\\APP", SWITCH_TOO_LONG},
        {1000, "", SWITCH_TOO_LONG},
    };
    for (const Case& c : cases) {
        const std::string value(c.length, 'V');
        const std::string tail = "/L" + value + c.after;
        CHAR out[MAX_PATH];
        // With this filler, the empty string expected for an overlong value must have been written
        // by the call.
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(TakeSwitchValue(tail.c_str(), "/L", out), c.result) << c.length;
        if (c.result == SWITCH_FOUND)
            EXPECT_EQ(std::string(out), value);
        else
            EXPECT_STREQ(out, "") << "nothing is copied of a value that does not fit";
    }
}

}  // namespace
