#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listfile/list_file.h"
#include "scratch_dir.h"

namespace {

using Lines = std::vector<std::string>;

class ListFileReading : public ::testing::Test {
protected:
    // Every line the reader delivers from a file holding `bytes`.
    Lines ReadAll(const std::string& bytes)
    {
        dir_.Write("LIST.LST", bytes);
        ListFile list;
        Lines lines;
        EXPECT_TRUE(OpenListFile(list, dir_.Win("LIST.LST").c_str()));
        CHAR line[MAX_PATH];
        while (ReadListLine(list, line) && lines.size() < 10000)
            lines.push_back(line);
        EXPECT_EQ(ReadListLine(list, line), 0) << "the end is reported for good";
        CloseListFile(list);
        return lines;
    }

    test_support::ScratchDir dir_;
};

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

TEST_F(ListFileReading, TextModeLines)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"CR LF", "[Files]\r\nA.TX_ 1 A.TXT\r\n", {"[Files]", "A.TX_ 1 A.TXT"}},
        {"bare LF", "[Files]\nA.TX_ 1 A.TXT\n", {"[Files]", "A.TX_ 1 A.TXT"}},
        {"lone CR stays", "A\rB\n", {"A\rB"}},
        {"CR before CR LF stays", "A\r\r\nB\n", {"A\r", "B"}},
        {"CR at the very end", "A\n\r", {"A"}},
        {"blank lines skipped", "\n\r\n\nA\n\n", {"A"}},
        {"blanks are no blank line", "   \n\t\n", {"   ", "\t"}},
        {"empty file", "", {}},
        {"last line without LF dropped", "A\nB", {"A"}},
        {"only line without LF dropped", "A", {}},
        {"Ctrl-Z ends the file",
         "A\n\x1a"
         "B\n",
         {"A"}},
        {"Ctrl-Z mid-line drops the line", "A\nB\x1a\nC\n", {"A"}},
        {"Ctrl-Z between CR and LF", "A\nB\r\x1a\n", {"A"}},
        {"Ctrl-Z first",
         "\x1a"
         "A\n",
         {}},
        {"NUL ends the line", std::string("A\0B\nC\n", 6), {"A", "C"}},
        {"NUL-only line skipped", std::string("\0\nC\n", 4), {"C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.what;
}

TEST_F(ListFileReading, LongLinesComeInPiecesOf259)
{
    const std::string x259 = Repeat('x', 259);
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"258 then CR LF", Repeat('a', 258) + "\r\nB\n", {Repeat('a', 258), "B"}},
        {"259 then LF: the empty piece is skipped", x259 + "\nB\n", {x259, "B"}},
        {"259 then CR LF", x259 + "\r\nB\n", {x259, "B"}},
        {"300 characters", Repeat('y', 300) + "\n", {Repeat('y', 259), Repeat('y', 41)}},
        {"518 characters", Repeat('z', 518) + "\n", {Repeat('z', 259), Repeat('z', 259)}},
        {"259 at the end, no LF", "A\n" + x259, {"A", x259}},
        {"260 at the end, no LF", "A\n" + x259 + "w", {"A", x259}},
        {"259 then CR at the end", x259 + "\r", {x259}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.what;
}

// The reader takes the file in blocks of LIST_READ_BLOCK bytes; CR LF and
// Ctrl-Z must not care where a block ends.
TEST_F(ListFileReading, BlockBoundaries)
{
    std::string filler;
    Lines fillerLines;
    while (filler.size() + 10 < LIST_READ_BLOCK - 5) {
        filler += "123456789\n";
        fillerLines.push_back("123456789");
    }
    for (int offset = -1; offset <= 1; ++offset) {
        // The CR, or the Ctrl-Z, lands at the block's last byte + offset.
        const size_t length = LIST_READ_BLOCK - 1 + offset - filler.size();
        const std::string last = Repeat('p', length);

        Lines crLf = fillerLines;
        crLf.push_back(last);
        crLf.push_back("NEXT");
        EXPECT_EQ(ReadAll(filler + last + "\r\nNEXT\n"), crLf) << "CR at " << offset;

        Lines ctrlZ = fillerLines;
        ctrlZ.push_back(Repeat('p', length - 1));
        EXPECT_EQ(ReadAll(filler + Repeat('p', length - 1) + "\n\x1aNEXT\n"), ctrlZ)
            << "Ctrl-Z at " << offset;
    }
}

TEST_F(ListFileReading, OpensWhileAnotherHandleWritesTheFile)
{
    dir_.Write("LIST.LST", "[Files]\nA 1 B\n");
    HANDLE writer =
        CreateFileA(dir_.Win("LIST.LST").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ListFile list;
    EXPECT_TRUE(OpenListFile(list, dir_.Win("LIST.LST").c_str()));
    CHAR line[MAX_PATH];
    EXPECT_TRUE(ReadListLine(list, line));
    EXPECT_STREQ(line, "[Files]");
    CloseListFile(list);
    CloseHandle(writer);
}

TEST_F(ListFileReading, MissingFileDoesNotOpen)
{
    ListFile list;
    EXPECT_FALSE(OpenListFile(list, dir_.Win("NONE.LST").c_str()));
    EXPECT_FALSE(OpenListFile(list, dir_.Win("NODIR\\NONE.LST").c_str()));
}

}  // namespace
