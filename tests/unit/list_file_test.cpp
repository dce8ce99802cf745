/*
 * Checks how a list file is opened and cut into lines: line ends, Ctrl-Z, NUL, over-long lines,
 * block boundaries and the reader's own counters. The fixture writes the given bytes to a scratch
 * file, and a ListFile then goes through OpenListFile, ReadListLine until it gives 0, and
 * CloseListFile. Most tests compare just the delivered strings through ReadAll. The counter tests
 * run the loop themselves, because they need the ListFile fields between calls and after the end.
 */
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
        // This has to be EXPECT: the ASSERT macros return without a value, which a function
        // returning Lines cannot do.
        EXPECT_TRUE(OpenListFile(list, dir_.Win("LIST.LST").c_str()));
        // MAX_PATH is 260, which is one full piece of 259 characters and its NUL.
        CHAR line[MAX_PATH];
        // The cap of 10000 lines ends the loop if a reader never reports the end, so the test
        // fails instead of hanging.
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
    // Cases holding a NUL pass an explicit length, since the string constructor would otherwise
    // stop at it. Literals are split after \x1a where the next letter is a hex digit. 0xFF is
    // among the high bytes because as a signed char it equals -1, the usual value of EOF.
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
        {"a tab amid the text", "ABCDEFG\tHIJ\n", {"ABCDEFG\tHIJ"}},
        {"high bytes beside a lone CR and a Ctrl-Z",
         "\xE9\xFF\r\xE9\n\xE9\xE9\xE9\x1a\n",
         {"\xE9\xFF\r\xE9"}},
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
    // A full piece is delivered at once, without waiting for an LF: 260 characters at the end of
    // the file give one piece of 259, and the single character left is dropped as an unfinished
    // line. When just the line end is left after a full piece, the rest is empty and skipped like
    // a blank line.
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
    // The loop stops with the filler 6 to 15 bytes short of the block, so the length computed
    // below is at least 4 and cannot wrap below zero. With a block of 4096, say, the filler ends
    // at 4090 and offset 0 gives a length of 5.
    while (filler.size() + 10 < LIST_READ_BLOCK - 5) {
        filler += "123456789\n";
        fillerLines.push_back("123456789");
    }
    for (int offset = -1; offset <= 1; ++offset) {
        // The CR, or the Ctrl-Z, lands at the block's last byte + offset.
        const size_t length = LIST_READ_BLOCK - 1 + offset - filler.size();
        const std::string last = Repeat('p', length);

        // At offset -1 both CR and LF are in the first block, at 0 the block ends between them,
        // and at 1 the CR opens the second block.
        Lines crLf = fillerLines;
        crLf.push_back(last);
        crLf.push_back("NEXT");
        EXPECT_EQ(ReadAll(filler + last + "\r\nNEXT\n"), crLf) << "CR at " << offset;

        Lines ctrlZ = fillerLines;
        // One 'p' fewer makes room for the LF, so the Ctrl-Z lands on the same byte as the CR did.
        ctrlZ.push_back(Repeat('p', length - 1));
        EXPECT_EQ(ReadAll(filler + Repeat('p', length - 1) + "\n\x1aNEXT\n"), ctrlZ)
            << "Ctrl-Z at " << offset;
    }
    // A long line across the block's end still comes in pieces of 259.
    Lines pieces = fillerLines;
    pieces.push_back(Repeat('q', 259));
    pieces.push_back(Repeat('q', 41));
    EXPECT_EQ(ReadAll(filler + Repeat('q', 300) + "\n"), pieces);
}

TEST_F(ListFileReading, OpensWhileAnotherHandleWritesTheFile)
{
    dir_.Write("LIST.LST", "[Files]\nA 1 B\n");
    // With this handle open for writing, an open that does not itself share writing fails with a
    // sharing violation. The writer shares reading, so the outcome depends on the reader's share
    // mode.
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

// The reader numbers the file's lines itself: each piece with the line it
// came from and the characters it read, and the end with what ended it.
TEST_F(ListFileReading, CountsTheFilesLines)
{
    struct Piece {
        int line;
        int length;  // LF and NUL included
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Piece> pieces;
        int droppedLength;  // of the piece that met the end
        BOOL ctrlZ;
    };
    // CR LF counts as one character, so "B\r\n" has length 2, while a lone CR counts as itself.
    // Bytes behind a NUL count as well: "A\0B\n" is delivered as "A" but has length 4. The second
    // piece of 300 characters is 41 and the LF, 42.
    const Case cases[] = {
        {"blank lines count", "\n\r\nA\n\nB\r\n", {{3, 2}, {5, 2}}, 0, FALSE},
        {"a lone CR is no line end", "A\rB\nC\n", {{1, 4}, {2, 2}}, 0, FALSE},
        {"300 characters: two pieces of line 1",
         Repeat('y', 300) + "\nB\n",
         {{1, 259}, {1, 42}, {2, 2}},
         0,
         FALSE},
        {"the dropped last line's length", "A\nBC", {{1, 2}}, 2, FALSE},
        {"NUL counted", std::string("A\0B\nC\n", 6), {{1, 4}, {2, 2}}, 0, FALSE},
        {"Ctrl-Z ends it", "A\nB\x1a\nC\n", {{1, 2}}, 1, TRUE},
    };
    for (const Case& c : cases) {
        dir_.Write("LIST.LST", c.bytes);
        ListFile list;
        ASSERT_TRUE(OpenListFile(list, dir_.Win("LIST.LST").c_str()));
        CHAR line[MAX_PATH];
        std::vector<std::pair<int, int>> got, want;
        // The fields describe the latest call, so they are copied before the next one replaces
        // them.
        while (ReadListLine(list, line))
            got.emplace_back(list.pieceLine, list.pieceLength);
        for (const Piece& p : c.pieces)
            want.emplace_back(p.line, p.length);
        EXPECT_EQ(got, want) << c.what;
        // The call that returned 0 has also set pieceLength: 2 for the unfinished "BC", 0 when the
        // file ended right behind an LF.
        EXPECT_EQ(list.pieceLength, c.droppedLength) << c.what;
        EXPECT_EQ(list.ctrlZ, c.ctrlZ) << c.what;
        CloseListFile(list);
    }
}

TEST_F(ListFileReading, CtrlZStopsTheCountOfBytes)
{
    dir_.Write("LIST.LST",
               "A\r\nB\n\x1a"
               "CD");
    ListFile list;
    ASSERT_TRUE(OpenListFile(list, dir_.Win("LIST.LST").c_str()));
    CHAR line[MAX_PATH];
    while (ReadListLine(list, line)) {
    }
    EXPECT_TRUE(list.ctrlZ);
    // A, CR, LF, B and LF make 5. Unlike pieceLength, this counts raw file bytes, and the Ctrl-Z
    // is left out.
    EXPECT_EQ(list.consumed, 5u) << "the bytes before the Ctrl-Z, CR LF as two";
    CloseListFile(list);
}

TEST_F(ListFileReading, MissingFileDoesNotOpen)
{
    ListFile list;
    EXPECT_FALSE(OpenListFile(list, dir_.Win("NONE.LST").c_str()));
    // A missing directory gives a different system error from a missing file; both must end as a
    // failed open.
    EXPECT_FALSE(OpenListFile(list, dir_.Win("NODIR\\NONE.LST").c_str()));
}

}  // namespace
