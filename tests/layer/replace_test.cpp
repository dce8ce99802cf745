// GetTempFileNameA, MoveFileExA, and what a loaded library's file refuses:
// the calls a program needs to put a new copy of a file in place whole.
#include <cctype>

#include "layer_test_support.h"

namespace {

using layer_test::File;
using layer_test::IsReadOnly;
using layer_test::ScratchDir;

// Wine renames over a read-only file, for root and other users alike:
// Linux asks only for write access to the folder. Windows refuses.
bool WineRenamesOverReadOnly()
{
    return layer_test::UnderWine();
}

// The file name part of a Windows path.
std::string BareName(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}

std::string TempName(const std::string& dir, const char* prefix, UINT unique, UINT* result)
{
    CHAR name[MAX_PATH];
    memset(name, '#', sizeof(name));
    SetLastError(12345);
    *result = GetTempFileNameA(dir.c_str(), prefix, unique, name);
    return *result != 0 ? std::string(name) : std::string();
}

TEST(TempFileName, MadeUniqueAndCreatedEmpty)
{
    ScratchDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        UINT unique = 0;
        std::string path = TempName(dir.Win(), "LSTINST", 0, &unique);
        ASSERT_NE(unique, 0u) << "error " << GetLastError();
        EXPECT_LE(unique, 0xFFFFu);
        EXPECT_EQ(path.substr(0, dir.Win().size() + 1), dir.Win() + "\\");
        // The prefix's first three letters, the number in lower-case hex
        // without leading zeros, and ".tmp", as Wine makes it.
        CHAR expected[32];
        snprintf(expected, sizeof(expected), "LST%x.tmp", unique);
        std::string name = BareName(path);
        EXPECT_EQ(name, expected);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_TRUE(dir.Exists(name));
        EXPECT_EQ(dir.Read(name), "");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
}

// The file made is the one an open for writing then finds by its name:
// at once, or after the name was deleted, given to another file, or
// followed by another temporary file.
TEST(TempFileName, OpenedForWritingByItsNameAfterwards)
{
    enum class Between { Nothing, Deleted, Replaced, AnotherMade };
    for (Between between :
         {Between::Nothing, Between::Deleted, Between::Replaced, Between::AnotherMade}) {
        ScratchDir dir;
        UINT unique = 0;
        std::string path = TempName(dir.Win(), "LST", 0, &unique);
        ASSERT_NE(unique, 0u);
        std::string other;
        if (between == Between::Deleted) {
            EXPECT_TRUE(DeleteFileA(path.c_str()));
        }
        if (between == Between::Replaced) {
            dir.Write("OTHER.TXT", "other");
            EXPECT_TRUE(
                MoveFileExA(dir.Win("OTHER.TXT").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        if (between == Between::AnotherMade)
            other = TempName(dir.Win(), "LST", 0, &unique);
        SetLastError(12345);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (between == Between::Deleted) {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
            continue;
        }
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << (int)between;
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(file, "new", 3, &put, NULL));
        CloseHandle(file);
        EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(dir.Read(BareName(path)), between == Between::Replaced ? "newer" : "new");
        if (between == Between::AnotherMade) {
            EXPECT_EQ(dir.Read(BareName(other)), "");
        }
    }
}

// A temporary file made in `dir`, "new" written to it and closed; its
// name, or empty.
std::string WrittenTempFile(const ScratchDir& dir)
{
    UINT unique = 0;
    std::string path = TempName(dir.Win(), "LST", 0, &unique);
    if (unique == 0)
        return std::string();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    DWORD put = 0;
    BOOL written = WriteFile(file, "new", 3, &put, NULL);
    return CloseHandle(file) && written && put == 3 ? path : std::string();
}

// The temporary file written and closed, then, before it is renamed: seen
// by a search and by its attributes, deleted, or renamed onto a file there
// already or onto a free name, each as the file of that name.
TEST(TempFileName, WrittenFileSeenDeletedOrRenamed)
{
    enum class Then { Found, Attributes, Deleted, OntoExisting, OntoFreeName };
    for (Then then :
         {Then::Found, Then::Attributes, Then::Deleted, Then::OntoExisting, Then::OntoFreeName}) {
        SCOPED_TRACE((int)then);
        ScratchDir dir;
        dir.Write("A.TXT", "old");
        std::string path = WrittenTempFile(dir);
        ASSERT_FALSE(path.empty());
        WIN32_FIND_DATAA found;
        switch (then) {
        case Then::Found: {
            HANDLE search = FindFirstFileA((dir.Win() + "\\LST*.tmp").c_str(), &found);
            ASSERT_NE(search, INVALID_HANDLE_VALUE);
            EXPECT_EQ(std::string(found.cFileName), BareName(path));
            EXPECT_EQ(found.nFileSizeLow, 3u);
            FindClose(search);
            EXPECT_EQ(dir.Read(BareName(path)), "new");
            break;
        }
        case Then::Attributes:
            EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
            EXPECT_EQ(dir.Read(BareName(path)), "new");
            break;
        case Then::Deleted:
            EXPECT_TRUE(DeleteFileA(path.c_str()));
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
            EXPECT_FALSE(DeleteFileA(path.c_str()));
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
            break;
        case Then::OntoExisting:
        case Then::OntoFreeName: {
            std::string target = dir.Win(then == Then::OntoExisting ? "A.TXT" : "B.TXT");
            EXPECT_TRUE(MoveFileExA(path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
            EXPECT_EQ(dir.Read(then == Then::OntoExisting ? "A.TXT" : "B.TXT"), "new");
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
            break;
        }
        }
        if (then != Then::Found && then != Then::Attributes) {
            EXPECT_FALSE(dir.Exists(BareName(path)));
        }
        if (then != Then::OntoExisting) {
            EXPECT_EQ(dir.Read("A.TXT"), "old");
        }
    }
}

// The error of an open of `path` to write it that shares everything, or 0.
DWORD WriteOpenRefusal(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

// The temporary file opened to be written, and found by its name, or moved
// to another, while that handle is open: the handle's share mode holds the
// file against another open as for any file, from wherever it has its name.
TEST(TempFileName, ShareModeOfAHandleOpenWhenTheFileIsFoundByName)
{
    struct Case {
        const char* what;
        DWORD share;       // the writing handle's share mode; ~0u: LZ32's open
        bool moved;        // MoveFileExA to B.TXT while the handle is open
        DWORD moveResult;  // its error, or 0
        DWORD writeOpen;   // another open of it to write it, while the handle is open
    } cases[] = {
        {"sharing nothing, its attributes asked", 0, false, 0, ERROR_SHARING_VIOLATION},
        {"LZ32's open denying writing, its attributes asked", ~0u, false, 0,
         ERROR_SHARING_VIOLATION},
        {"sharing writing, its attributes asked", FILE_SHARE_WRITE, false, 0, 0},
        {"sharing deleting, moved", FILE_SHARE_DELETE, true, 0, ERROR_SHARING_VIOLATION},
        {"sharing everything, moved", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        UINT unique = 0;
        std::string path = TempName(dir.Win(), "LST", 0, &unique);
        ASSERT_NE(unique, 0u);
        HANDLE file = INVALID_HANDLE_VALUE;
        INT lz = -1;
        if (c.share == ~0u) {
            OFSTRUCT record = {};
            lz = LZOpenFileA((LPSTR)path.c_str(), &record, OF_SHARE_DENY_WRITE | OF_WRITE);
            ASSERT_GE(lz, 0);
        } else {
            file = CreateFileA(path.c_str(), GENERIC_WRITE, c.share, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
        }
        std::string named = path;
        if (c.moved) {
            BOOL moved = MoveFileExA(path.c_str(), dir.Win("B.TXT").c_str(), 0);
            EXPECT_EQ(moved ? 0 : GetLastError(), c.moveResult);
            if (moved)
                named = dir.Win("B.TXT");
        } else {
            EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
        }
        EXPECT_EQ(WriteOpenRefusal(named), c.writeOpen);
        if (lz >= 0)
            LZClose(lz);
        else
            CloseHandle(file);
        EXPECT_EQ(WriteOpenRefusal(named), 0u) << "once the handle is closed";
    }
}

// A rename that may not replace: the target stays, and so does the
// temporary file, under its name.
TEST(TempFileName, WrittenFileNotRenamedOntoAFileWithoutReplace)
{
    ScratchDir dir;
    dir.Write("A.TXT", "old");
    std::string path = WrittenTempFile(dir);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(MoveFileExA(path.c_str(), dir.Win("A.TXT").c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(dir.Read("A.TXT"), "old");
    EXPECT_EQ(dir.Read(BareName(path)), "new");
}

TEST(TempFileName, FolderWithTrailingBackslashAndShortPrefix)
{
    ScratchDir dir;
    UINT unique = 0;
    std::string path = TempName(dir.Win() + "\\", "A", 0, &unique);
    ASSERT_NE(unique, 0u);
    CHAR expected[32];
    snprintf(expected, sizeof(expected), "\\A%x.tmp", unique);
    EXPECT_EQ(path, dir.Win() + expected);
}

TEST(TempFileName, OnlyABackslashEndsTheFolder)
{
    ScratchDir dir;
    UINT unique = 0;
    EXPECT_EQ(TempName(dir.Win() + "/", "A", 0x12, &unique), dir.Win() + "/\\A12.tmp");
    EXPECT_EQ(unique, 0x12u);
}

TEST(TempFileName, GivenNumberMakesTheNameOnly)
{
    struct Case {
        const char* prefix;
        UINT unique;
        UINT result;
        const char* name;
    } cases[] = {
        {"LST", 0x1, 0x1, "LST1.tmp"},            // one digit
        {"LST", 0xBEEF, 0xBEEF, "LSTbeef.tmp"},   // lower case
        {"LST", 0x12345, 0x2345, "LST2345.tmp"},  // only the low 16 bits
        {"LSTINST", 0x10, 0x10, "LST10.tmp"},     // three letters of a longer prefix
        {"AB", 0x100A, 0x100A, "AB100a.tmp"},     // a shorter prefix whole
        {"", 0xFFFF, 0xFFFF, "ffff.tmp"},         // none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        UINT result = 0;
        std::string path = TempName(dir.Win(), c.prefix, c.unique, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(BareName(path), c.name);
        EXPECT_FALSE(dir.Exists(c.name));
    }
}

// A number whose low 16 bits are all zero is taken as none: a unique file
// is made, as measured under Wine.
TEST(TempFileName, GivenNumberWithNoLowBitsMakesAUniqueFile)
{
    ScratchDir dir;
    UINT result = 0;
    std::string path = TempName(dir.Win(), "LST", 0x30000, &result);
    ASSERT_NE(result, 0u) << "error " << GetLastError();
    EXPECT_LE(result, 0xFFFFu);
    CHAR expected[32];
    snprintf(expected, sizeof(expected), "LST%x.tmp", result);
    EXPECT_EQ(BareName(path), expected);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(dir.Exists(expected));
    EXPECT_EQ(dir.Read(expected), "");
}

size_t EntriesOf(const std::filesystem::path& folder)
{
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder);
         it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

// A folder that is not there, and the empty name, which is not taken as the
// current directory (measured under Wine): nothing is made anywhere.
TEST(TempFileName, NoFolderFails)
{
    ScratchDir dir;
    for (const std::string& folder : {dir.Win("absent"), std::string()}) {
        SCOPED_TRACE("folder '" + folder + "'");
        size_t here = EntriesOf(std::filesystem::current_path());
        UINT unique = 99;
        TempName(folder, "LST", 0, &unique);
        EXPECT_EQ(unique, 0u);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Host()));
        EXPECT_EQ(EntriesOf(std::filesystem::current_path()), here);
    }
}

// ---- MoveFileExA ----------------------------------------------------------

TEST(FileMove, RenamesAndReplacesOnlyWhenAsked)
{
    enum Target { Missing, Plain, ReadOnly, Folder, NoFolder };
    struct Case {
        Target target;
        DWORD flags;
        bool moves;
        DWORD error;
        bool refusedOnlyByWindows;
    } cases[] = {
        {Missing, 0, true, 0, false},
        {Missing, MOVEFILE_REPLACE_EXISTING, true, 0, false},
        {Plain, 0, false, ERROR_ALREADY_EXISTS, false},
        {Plain, MOVEFILE_REPLACE_EXISTING, true, 0, false},
        {ReadOnly, MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED, true},
        {Folder, MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED, false},
        {NoFolder, MOVEFILE_REPLACE_EXISTING, false, ERROR_PATH_NOT_FOUND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << ", flags " << c.flags);
        if (c.refusedOnlyByWindows && WineRenamesOverReadOnly())
            continue;
        ScratchDir dir;
        dir.Write("new.bin", "new");
        std::string target = c.target == NoFolder ? "absent\\old.bin" : "old.bin";
        if (c.target == Plain || c.target == ReadOnly)
            dir.Write("old.bin", "old");
        if (c.target == ReadOnly)
            dir.SetReadOnly("old.bin", true);
        if (c.target == Folder)
            dir.MakeSubdir("old.bin");
        SetLastError(12345);
        BOOL moved = MoveFileExA(dir.Win("new.bin").c_str(), dir.Win(target).c_str(), c.flags);
        EXPECT_EQ(moved != FALSE, c.moves);
        if (c.moves) {
            EXPECT_EQ(dir.Read("old.bin"), "new");
            EXPECT_FALSE(dir.Exists("new.bin"));
            continue;
        }
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(dir.Read("new.bin"), "new");
        if (c.target == Plain || c.target == ReadOnly) {
            EXPECT_EQ(dir.Read("old.bin"), "old");
        }
    }
}

TEST(FileMove, MissingSourceAndReadOnlySource)
{
    ScratchDir dir;
    EXPECT_FALSE(
        MoveFileExA(dir.Win("absent").c_str(), dir.Win("x").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    // A read-only file may be renamed; it keeps its attribute.
    dir.Write("ro.bin", "data");
    dir.SetReadOnly("ro.bin", true);
    ASSERT_TRUE(MoveFileExA(dir.Win("ro.bin").c_str(), dir.Win("moved.bin").c_str(), 0));
    EXPECT_EQ(dir.Read("moved.bin"), "data");
    EXPECT_TRUE(IsReadOnly(dir.Win("moved.bin")));
}

// A file open with a share mode that leaves out FILE_SHARE_DELETE is not
// renamed, whichever way the move would go; with it, it is.
TEST(FileMove, SourceHeldWithoutSharingDeleteStays)
{
    struct Case {
        const char* what;
        DWORD share;
        DWORD error;  // 0: moved
    } cases[] = {
        {"sharing nothing", 0, ERROR_SHARING_VIOLATION},
        {"sharing reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE,
         ERROR_SHARING_VIOLATION},
        {"sharing deleting", FILE_SHARE_DELETE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Write("held.bin", "held");
        dir.Write("old.bin", "old");
        HANDLE file = CreateFileA(dir.Win("held.bin").c_str(), GENERIC_READ, c.share, NULL,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        for (const char* target : {"free.bin", "old.bin"}) {
            BOOL moved = MoveFileExA(dir.Win("held.bin").c_str(), dir.Win(target).c_str(),
                                     MOVEFILE_REPLACE_EXISTING);
            EXPECT_EQ(moved ? 0 : GetLastError(), c.error) << "onto " << target;
            if (moved) {
                ASSERT_TRUE(MoveFileExA(dir.Win(target).c_str(), dir.Win("held.bin").c_str(), 0));
            }
        }
        CloseHandle(file);
        EXPECT_EQ(dir.Read("held.bin"), "held");
        if (c.error != 0) {
            EXPECT_EQ(dir.Read("old.bin"), "old");
        }
        EXPECT_TRUE(MoveFileExA(dir.Win("held.bin").c_str(), dir.Win("free.bin").c_str(), 0))
            << "once the handle is closed";
    }
}

// ---- A loaded library's file ----------------------------------------------

class LoadedLibraryFile : public testing::Test {
protected:
    void SetUp() override
    {
        image_ = layer_test::ProbeLibraryImage();
        dir_.Write("LOADED.DLL", image_);
        dir_.Write("other.bin", "other");
        path_ = dir_.Win("LOADED.DLL");
        module_ = LoadLibraryA(path_.c_str());
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    ScratchDir dir_;
    std::string image_;
    std::string path_;
    HMODULE module_ = nullptr;
};

TEST_F(LoadedLibraryFile, RefusesWritingDeletingAndReplacing)
{
    struct Case {
        const char* what;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } opens[] = {
        {"write", GENERIC_WRITE, OPEN_EXISTING, ERROR_SHARING_VIOLATION},
        {"read-write", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, ERROR_SHARING_VIOLATION},
        {"create", GENERIC_WRITE, CREATE_ALWAYS, ERROR_SHARING_VIOLATION},
        {"truncate", GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : opens) {
        SCOPED_TRACE(c.what);
        File file(path_, c.access, c.disposition);
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(file.error(), c.error);
    }

    EXPECT_FALSE(DeleteFileA(path_.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileA(dir_.Win("other.bin").c_str(), path_.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(
        MoveFileExA(dir_.Win("other.bin").c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

    EXPECT_EQ(dir_.Read("LOADED.DLL"), image_);
    EXPECT_EQ(dir_.Read("other.bin"), "other");
}

TEST_F(LoadedLibraryFile, StillReadableAndFreeOnceUnloaded)
{
    {
        File reader(path_, GENERIC_READ, OPEN_EXISTING);
        EXPECT_TRUE(reader.ok());
    }
    ASSERT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
    ASSERT_TRUE(CopyFileA(dir_.Win("other.bin").c_str(), path_.c_str(), FALSE));
    EXPECT_EQ(dir_.Read("LOADED.DLL"), "other");
    EXPECT_TRUE(DeleteFileA(path_.c_str()));
}

TEST_F(LoadedLibraryFile, MayBeRenamedAway)
{
    ASSERT_TRUE(MoveFileExA(path_.c_str(), dir_.Win("away.dll").c_str(), 0));
    EXPECT_EQ(dir_.Read("away.dll"), image_);
    EXPECT_FALSE(DeleteFileA(dir_.Win("away.dll").c_str()));  // still the loaded image
    EXPECT_TRUE(CopyFileA(dir_.Win("other.bin").c_str(), path_.c_str(), FALSE));
    EXPECT_EQ(dir_.Read("LOADED.DLL"), "other");
}

}  // namespace
