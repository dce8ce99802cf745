// LZOpenFileA opens through OpenFile, whose record holds a path of at most
// 127 characters: the same limit on both builds. OpenFile, SetFilePointer
// and LZInit, which a program uses to read a source's header itself and
// then expand the same open file.
#include <algorithm>
#include <filesystem>

#include "layer_test_support.h"

namespace {

using layer_test::ScratchDir;

const WORD kTargetStyle = OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE;  // as the tool opens

// OpenFile's record holds 127 characters and a NUL: a longer name is
// refused with ERROR_INVALID_DATA, whether it is read, created or prompted
// for, and nothing is created.
TEST(Lz32Open, NameOfMoreThan127CharactersIsRefused)
{
    ScratchDir dir;
    const std::string folder = dir.Win() + "\\";
    for (size_t length : {size_t(127), size_t(128), size_t(131)}) {
        // A file name that makes the whole path `length` characters long.
        const std::string name = std::string(length - folder.size() - 4, 'N') + ".TXT";
        const std::string path = dir.Win(name);
        ASSERT_EQ(path.size(), length);
        const bool fits = length < OFS_MAXPATHNAME;
        for (WORD style : {kTargetStyle, (WORD)OF_READ, (WORD)OF_PROMPT}) {
            std::string pathCopy = path;
            OFSTRUCT record;
            memset(&record, 0xA5, sizeof(record));
            INT h = LZOpenFileA(&pathCopy[0], &record, style);
            EXPECT_EQ(h >= 0, fits) << length << " style " << style;
            if (h >= 0)
                LZClose(h);
            else
                EXPECT_EQ(record.nErrCode, ERROR_INVALID_DATA) << length << " style " << style;
        }
        EXPECT_EQ(dir.Exists(name), fits) << length;
    }
}

// The limit is the full path's, as OpenFile records it: a short name in a
// deep current folder is refused, a long one whose ".." leaves a short path
// is not.
TEST(Lz32Open, FullPathOfMoreThan127CharactersIsRefused)
{
    ScratchDir dir;
    dir.MakeSubdir("SUB");
    const std::string folder = dir.Win();
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Host("SUB"));
    // A name in `dir` whose full path is `length` characters long.
    auto nameOf = [&folder](size_t length, char letter) {
        return std::string(length - folder.size() - 1, letter);
    };
    struct Case {
        std::string given;
        std::string made;  // the file it names in `dir`
        bool fits;
    } cases[] = {
        {"..\\" + nameOf(127, 'R'), nameOf(127, 'R'), true},
        {"..\\" + nameOf(128, 'R'), nameOf(128, 'R'), false},
        {folder.substr(2) + "\\" + nameOf(128, 'D'), nameOf(128, 'D'), false},  // from the root
        {folder + "\\SUB\\..\\" + nameOf(127, 'A'), nameOf(127, 'A'), true},
        {folder + "\\" + nameOf(125, 'T') + "......", nameOf(125, 'T'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::string given = c.given;
        OFSTRUCT record = {};
        INT h = LZOpenFileA(&given[0], &record, kTargetStyle);
        EXPECT_EQ(h >= 0, c.fits);
        if (h >= 0)
            LZClose(h);
        else
            EXPECT_EQ(record.nErrCode, ERROR_INVALID_DATA);
        EXPECT_EQ(dir.Exists(c.made), c.fits);
    }
    std::filesystem::current_path(saved);
}

// "ABCDEFGH" compressed: the SZDD header naming 8 bytes, one flag byte of
// eight literals.
const std::string kPacked = std::string(
                                "SZDD\x88\xF0\x27\x33"
                                "A_\x08\0\0\0",
                                14) +
                            "\xFF"
                            "ABCDEFGH";

// Expands `source` (an LZ32 handle) into `name` of `dir`; the bytes written.
LONG CopyTo(INT source, ScratchDir& dir, const std::string& name)
{
    std::string path = dir.Win(name);
    OFSTRUCT record = {};
    INT dest = LZOpenFileA(&path[0], &record, kTargetStyle);
    LONG copied = LZCopy(source, dest);
    LZClose(source);
    LZClose(dest);
    return copied;
}

// One open for the header and the expansion: OpenFile, ReadFile of the
// header, SetFilePointer back to the start, LZInit.
TEST(Lz32Open, FileReadThenHandedToLzInitExpandsWhole)
{
    ScratchDir dir;
    dir.Write("PLAIN.TXT", "plain text\r\n");
    dir.Write("PACKED.TX_", kPacked);
    struct Case {
        const char* name;
        std::string expanded;
    } cases[] = {{"PLAIN.TXT", "plain text\r\n"}, {"PACKED.TX_", "ABCDEFGH"}};
    for (const Case& c : cases) {
        OFSTRUCT record = {};
        HFILE file = OpenFile(dir.Win(c.name).c_str(), &record, OF_READ);
        ASSERT_NE(file, HFILE_ERROR) << c.name;
        HANDLE handle = (HANDLE)(INT_PTR)file;
        char header[14];
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(handle, header, sizeof(header), &got, NULL));
        EXPECT_EQ(got, std::min<DWORD>(14, (DWORD)dir.Read(c.name).size()));
        EXPECT_EQ(SetFilePointer(handle, 0, NULL, FILE_BEGIN), 0u);
        INT lz = LZInit(file);
        ASSERT_GE(lz, 0) << c.name;
        if (c.expanded.size() != 8) {
            EXPECT_EQ(lz, file) << "an uncompressed file keeps its handle";
        }
        EXPECT_EQ(CopyTo(lz, dir, "OUT"), (LONG)c.expanded.size()) << c.name;
        EXPECT_EQ(dir.Read("OUT"), c.expanded) << c.name;
    }
}

// The header read, then changed before LZInit: by a write through another
// handle, or by someone else before a lookup (another process, seen once
// the lookup is made). LZInit reads the header as it is when it is called.
TEST(Lz32Open, HeaderChangedAfterItsReadIsTheOneLzInitTakes)
{
    enum class Between { Nothing, WriteThroughAnotherHandle, WriteThenLookup };
    const std::string plain = "plain text, 23 bytes.\r\n";  // as long as kPacked
    ASSERT_EQ(plain.size(), kPacked.size());
    for (Between between :
         {Between::Nothing, Between::WriteThroughAnotherHandle, Between::WriteThenLookup}) {
        SCOPED_TRACE((int)between);
        ScratchDir dir;
        dir.Write("SOURCE", plain);
        std::string path = dir.Win("SOURCE");
        OFSTRUCT record = {};
        HFILE file = OpenFile(path.c_str(), &record, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        HANDLE handle = (HANDLE)(INT_PTR)file;
        char header[14];
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(handle, header, sizeof(header), &got, NULL));
        EXPECT_EQ(std::string(header, got), plain.substr(0, 14));
        if (between == Between::WriteThroughAnotherHandle) {
            HANDLE writer =
                CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
            ASSERT_NE(writer, INVALID_HANDLE_VALUE);
            DWORD put = 0;
            EXPECT_TRUE(WriteFile(writer, kPacked.data(), (DWORD)kPacked.size(), &put, NULL));
            CloseHandle(writer);
        }
        if (between == Between::WriteThenLookup) {
            dir.Write("SOURCE", kPacked);
            EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        }
        EXPECT_EQ(SetFilePointer(handle, 0, NULL, FILE_BEGIN), 0u);
        INT lz = LZInit(file);
        ASSERT_GE(lz, 0);
        std::string expanded = between == Between::Nothing ? plain : "ABCDEFGH";
        EXPECT_EQ(CopyTo(lz, dir, "OUT"), (LONG)expanded.size());
        EXPECT_EQ(dir.Read("OUT"), expanded);
    }
}

TEST(Lz32Open, OpenFileOfAMissingFileFails)
{
    ScratchDir dir;
    OFSTRUCT record = {};
    record.cBytes = sizeof(record);
    EXPECT_EQ(OpenFile(dir.Win("GONE.TXT").c_str(), &record, OF_READ), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND);
}

TEST(Lz32Open, SetFilePointerMovesAndRefusesBeforeTheStart)
{
    ScratchDir dir;
    dir.Write("TEN.TXT", "0123456789");
    HANDLE file = CreateFileA(dir.Win("TEN.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(file, 0, NULL, FILE_END), 10u);
    EXPECT_EQ(SetFilePointer(file, -4, NULL, FILE_CURRENT), 6u);
    char c = 0;
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, &c, 1, &got, NULL));
    EXPECT_EQ(c, '6');
    LONG high = 0;
    EXPECT_EQ(SetFilePointer(file, 3, &high, FILE_BEGIN), 3u);
    EXPECT_EQ(high, 0);
    SetLastError(12345);
    EXPECT_EQ(SetFilePointer(file, -20, NULL, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, NULL, FILE_CURRENT), 3u);  // where it was
    CloseHandle(file);
}

// A rewind after a read is where every later use of the position starts:
// a read, a relative move, a write, a copy from the position.
TEST(Lz32Open, RewindIsWhereTheNextUseOfThePositionStarts)
{
    ScratchDir dir;
    enum class Next { Read, MoveOn, Write, CopyFromPosition };
    struct Case {
        Next next;
        const char* expected;  // the byte read, the position, or the file's content
    } cases[] = {
        {Next::Read, "0"},
        {Next::MoveOn, "2"},
        {Next::Write, "X123456789"},
        {Next::CopyFromPosition, "0123456789"},
    };
    for (const Case& c : cases) {
        dir.Write("TEN.TXT", "0123456789");
        OFSTRUCT record = {};
        HFILE opened = OpenFile(dir.Win("TEN.TXT").c_str(), &record, OF_READWRITE);
        ASSERT_NE(opened, HFILE_ERROR);
        HANDLE file = (HANDLE)(INT_PTR)opened;
        char read[4];
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(file, read, sizeof(read), &got, NULL));
        EXPECT_EQ(SetFilePointer(file, 0, NULL, FILE_BEGIN), 0u);
        std::string seen;
        switch (c.next) {
        case Next::Read:
            EXPECT_TRUE(ReadFile(file, read, 1, &got, NULL));
            seen.assign(read, got);
            break;
        case Next::MoveOn:
            seen = std::to_string(SetFilePointer(file, 2, NULL, FILE_CURRENT));
            break;
        case Next::Write: EXPECT_TRUE(WriteFile(file, "X", 1, &got, NULL)); break;
        case Next::CopyFromPosition:
            EXPECT_EQ(CopyTo(opened, dir, "OUT"), 10);
            seen = dir.Read("OUT");
            break;
        }
        if (c.next != Next::CopyFromPosition)
            CloseHandle(file);
        if (c.next == Next::Write)
            seen = dir.Read("TEN.TXT");
        EXPECT_EQ(seen, c.expected) << (int)c.next;
    }
}

}  // namespace
