/*
 * Checks three helpers that work on one list line: splitting an entry into source and target name,
 * spotting an extractor name and matching a header line. The entry tests pass a line to
 * GuardedFields, which holds both output fields with their guard bytes, then look at the result,
 * the strings and the guards. The other two helpers answer yes or no and are run over tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "listfile/list_entry.h"

namespace {

// Name fields of `width` bytes with guard bytes behind them, so that a write
// past a field shows.
struct GuardedFields {
    // The arrays are MAX_PATH + 64 = 324 bytes long, so width must not pass MAX_PATH, or
    // GuardsIntact would read behind them: at width 260 its last index is 323.
    static const int kGuard = 64;
    CHAR source[MAX_PATH + kGuard];
    CHAR target[MAX_PATH + kGuard];
    int width;

    explicit GuardedFields(int fieldWidth) : width(fieldWidth)
    {
        std::memset(source, '#', sizeof(source));
        std::memset(target, '#', sizeof(target));
    }
    int Parse(const std::string& line)
    {
        return ParseListEntry(line.c_str(), source, target, width);
    }
    bool GuardsIntact() const
    {
        for (int i = width; i < width + kGuard; ++i) {
            if (source[i] != '#' || target[i] != '#')
                return false;
        }
        return true;
    }
};

// The table fixes this order: leading blanks, tabs and '=' are skipped, one of these characters
// ends the source name, blanks are skipped, and the middle field and the target each end at a
// blank. A line without a target still gives 1 and an empty target.
TEST(ParseListEntry, SplitsSourceMiddleAndTarget)
{
    struct Case {
        const char* line;
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"NAME=MID TARGET", "NAME", "TARGET"},
        {"NAME MID TARGET", "NAME", "TARGET"},
        {"NAME\tMID TARGET", "NAME", "TARGET"},
        {"NAME= MID TARGET", "NAME", "TARGET"},
        {"NAME  MID   TARGET", "NAME", "TARGET"},
        {" \t= =\tNAME=MID TARGET", "NAME", "TARGET"},
        {"NAME =MID TARGET", "NAME", "TARGET"},  // middle field "=MID"
        {"NAME = MID TARGET", "NAME", "MID"},    // middle field "="
        {"NAME=MID\tTARGET", "NAME", ""},        // middle field "MID\tTARGET"
        {"NAME=MID TARGET MORE", "NAME", "TARGET"},
        {"NAME=MID", "NAME", ""},
        {"NAME", "NAME", ""},
        {" \t=\t= ", "", ""},
        {"", "", ""},
        {"NAME=MID \tTARGET", "NAME", "\tTARGET"},  // only a blank separates the target
        {"NAME=MID =TARGET", "NAME", "=TARGET"},
        {"NAME=MID TARGET\tMORE", "NAME", "TARGET\tMORE"},
        {"NAME==MID TARGET", "NAME", "TARGET"},    // middle field "=MID"
        {"NAME\t\tMID TARGET", "NAME", "TARGET"},  // middle field "\tMID"
    };
    for (const Case& c : cases) {
        for (int width : {256, 260}) {
            GuardedFields fields(width);
            EXPECT_EQ(fields.Parse(c.line), 1) << c.line;
            EXPECT_STREQ(fields.source, c.source) << c.line;
            EXPECT_STREQ(fields.target, c.target) << c.line;
            EXPECT_TRUE(fields.GuardsIntact()) << c.line;
        }
    }
}

TEST(ParseListEntry, UpperCasesOnlyLettersOfTheSourceName)
{
    GuardedFields fields(256);
    EXPECT_EQ(fields.Parse("data.lsz=1 readme.txt"), 1);
    EXPECT_STREQ(fields.source, "DATA.LSZ");
    EXPECT_STREQ(fields.target, "readme.txt");

    // Only a-z may change. Clearing bit 0x20 without a range check would turn '{' into '[' and '-'
    // into a control character, and a locale's upper-casing could change 0xE9.
    EXPECT_EQ(fields.Parse("\xe9t\xe9-z_{a}.x 1 \xe9t\xe9"), 1);
    EXPECT_STREQ(fields.source, "\xe9T\xe9-Z_{A}.X");
    EXPECT_STREQ(fields.target, "\xe9t\xe9");
}

TEST(ParseListEntry, FieldsAreClearedBeforeEachLine)
{
    GuardedFields fields(256);
    EXPECT_EQ(fields.Parse("LONGNAME.DL_ 1 LONGNAME.DLL"), 1);
    EXPECT_EQ(fields.Parse("A"), 1);
    EXPECT_STREQ(fields.source, "A");
    EXPECT_STREQ(fields.target, "");
    // Index 0 holds the 'A'. The first name had 12 characters, so a parser that wrote just "A" and
    // a NUL would leave its tail from index 2 on.
    for (int i = 1; i < fields.width; ++i)
        ASSERT_EQ(fields.source[i], '\0') << i;
}

// A name that does not fit its field refuses the entry without writing past
// the field.
TEST(ParseListEntry, NameLongerThanFieldIsRefused)
{
    struct Case {
        int width;
        size_t sourceLength;
        size_t targetLength;
        int result;
    };
    const Case cases[] = {
        {256, 255, 3, 1}, {256, 256, 3, 0}, {256, 257, 3, 0}, {256, 259, 0, 0}, {256, 3, 255, 1},
        {256, 3, 256, 0}, {260, 259, 0, 1}, {260, 3, 259, 1}, {260, 260, 0, 0},
    };
    for (const Case& c : cases) {
        std::string line(c.sourceLength, 's');
        // A target length of 0 leaves out the middle field too, so the line is a bare source name.
        if (c.targetLength)
            line += " 1 " + std::string(c.targetLength, 't');
        GuardedFields fields(c.width);
        EXPECT_EQ(fields.Parse(line), c.result)
            << "width " << c.width << " source " << c.sourceLength << " target " << c.targetLength;
        EXPECT_TRUE(fields.GuardsIntact()) << "width " << c.width << " source " << c.sourceLength;
        // A name fits when its length plus the NUL is at most the width: 255 fits 256, 256 does
        // not. After a refusal the field contents are left unchecked.
        if (c.result) {
            EXPECT_EQ(std::strlen(fields.source), c.sourceLength);
            EXPECT_EQ(std::strlen(fields.target), c.targetLength);
        }
    }
}

TEST(IsExtractorEntry, LszAnywhereInUpperCasedName)
{
    struct Case {
        const char* name;
        int extractor;
    };
    // "A..LSZ" and "A.L.LSZ" begin a match that fails; the search must take up again at the later
    // dot.
    const Case cases[] = {
        {"DATA.LSZ", 1}, {"X.LSZ.OLD", 1}, {".LSZ", 1},     {"A..LSZ", 1},
        {"A.L.LSZ", 1},  {"DATA.LS", 0},   {"DATALSZ", 0},  {"DATA.LZS", 0},
        {"", 0},         {"DATA.L", 0},    {"DATA.TX_", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExtractorEntry(c.name) != 0, c.extractor != 0) << c.name;
}

TEST(IsHeaderLine, WholeLineEqualFoldingOnlyAsciiLetters)
{
    struct Case {
        const char* line;
        const char* header;
        int equal;
    };
    // The 0xDB literal is split because the F of "Files" is a hex digit and would join the escape.
    // 0xDB is '[' (0x5B) with the top bit set, so a seven-bit compare would wrongly match.
    const Case cases[] = {
        {"[Files]", "[Files]", 1},
        {"[files]", "[Files]", 1},
        {"[FILES]", "[Files]", 1},
        {"[fIlEs]", "[Files]", 1},
        {"[mfcdll]", "[MFCDLL]", 1},
        {"[Params]", "[Params]", 1},
        {"[Files] ", "[Files]", 0},
        {" [Files]", "[Files]", 0},
        {"[Files]\t", "[Files]", 0},
        {"[Files", "[Files]", 0},
        {"[Files]]", "[Files]", 0},
        {"", "[Files]", 0},
        {"[Files]", "", 0},
        {"[Params]", "[Files]", 0},
        // Brackets differ from braces only in bit 0x20, as letters do.
        {"{Files}", "[Files]", 0},
        {"[Files}", "[Files]", 0},
        {"\xdb"
         "Files]",
         "[Files]", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHeaderLine(c.line, c.header) != 0, c.equal != 0)
            << c.line << " vs " << c.header;
}

}  // namespace
