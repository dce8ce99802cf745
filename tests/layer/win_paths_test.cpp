// Windows paths as the file calls take them, on both builds: separators,
// letter case, "..", relative names, and names outside ASCII.
#include <algorithm>

#include "layer_test_support.h"

namespace {

using layer_test::File;
using layer_test::ScratchDir;

// The drive part ("M:") and the rest ("\S1\...") of a full path.
std::string DriveOf(const std::string& win)
{
    return win.substr(0, 2);
}
std::string AfterDrive(const std::string& win)
{
    return win.substr(2);
}

std::string Upper(std::string text)
{
    CharUpperA(&text[0]);
    return text;
}

std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The process's current directory, for one test.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

class WinPaths : public testing::Test {
protected:
    WinPaths()
    {
        dir_.MakeSubdir("Sub");
        dir_.Write("Sub/mfc30.dll", "dll");
    }
    ScratchDir dir_;
};

// Every spelling below names the existing Sub\mfc30.dll.
TEST_F(WinPaths, OneFileUnderManySpellings)
{
    const std::string exact = dir_.Win("Sub\\mfc30.dll");
    const std::string spellings[] = {
        exact,
        Upper(exact),                                         // every component in capitals
        WithSlashes(exact),                                   // '/' separates too
        dir_.Win() + "/Sub\\MFC30.DLL",                       // mixed separators
        dir_.Win("Sub\\\\mfc30.dll"),                         // doubled separator
        dir_.Win(".\\Sub\\.\\mfc30.dll"),                     // "." components
        dir_.Win("Sub\\..\\Sub\\mfc30.dll"),                  // ".." inside the path
        DriveOf(exact) + "\\..\\..\\.." + AfterDrive(exact),  // ".." stops at the root
        "\\\\?\\" + exact,                                    // the Win32 file namespace
        "\\\\.\\" + exact,                                    // the device namespace
    };
    for (const std::string& path : spellings) {
        SCOPED_TRACE(path);
        DWORD attributes = GetFileAttributesA(path.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "error " << GetLastError();
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        File file(path, GENERIC_READ, OPEN_EXISTING);
        EXPECT_TRUE(file.ok()) << "error " << file.error();
    }
}

TEST_F(WinPaths, CreationKeepsTheGivenSpelling)
{
    {
        File created(dir_.Win("NewFile.Txt"), GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_TRUE(created.ok()) << "error " << created.error();
    }
    ASSERT_TRUE(CreateDirectoryA(dir_.Win("MixedCase").c_str(), nullptr));
    auto names = [this] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Host()))
            found.insert(entry.path().filename().string());
        return found;
    };
    const std::set<std::string> expected = {"MixedCase", "NewFile.Txt", "Sub"};
    EXPECT_EQ(names(), expected);

    // Creating under another spelling opens the file that is there.
    File again(dir_.Win("NEWFILE.TXT"), GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.error(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(names(), expected);
}

// Relative names start at the current directory, "\X" at its drive's root.
TEST_F(WinPaths, RelativeToTheCurrentDirectory)
{
    InFolder current(dir_.Host("Sub"));

    const std::string fromRoot = AfterDrive(dir_.Win("Sub\\mfc30.dll"));
    const std::string relative[] = {"mfc30.dll", "MFC30.DLL", ".\\mfc30.dll", "..\\Sub\\mfc30.dll",
                                    fromRoot};
    for (const std::string& path : relative) {
        SCOPED_TRACE(path);
        EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES)
            << "error " << GetLastError();
    }
    {
        File created("Made.txt", GENERIC_WRITE, CREATE_NEW);
        EXPECT_TRUE(created.ok()) << "error " << created.error();
    }
    EXPECT_TRUE(dir_.Exists("Sub/Made.txt"));
}

// GetFullPathNameA works on the text alone: nothing named need exist.
TEST_F(WinPaths, FullPathIsMadeFromTheCurrentDirectory)
{
    InFolder current(dir_.Host("Sub"));
    const std::string here = dir_.Win("Sub");
    const std::string parent = dir_.Win();
    const std::string drive = DriveOf(here);
    struct Case {
        std::string path;
        std::string full;
        const char* filePart;  // null: none
    } cases[] = {
        {"APP\\ZADIVEVU.DLL", here + "\\APP\\ZADIVEVU.DLL", "ZADIVEVU.DLL"},
        {"app/Sub/x.dll", here + "\\app\\Sub\\x.dll", "x.dll"},
        {".\\APP\\..\\X.DLL", here + "\\X.DLL", "X.DLL"},
        {"..\\X.DLL", parent + "\\X.DLL", "X.DLL"},
        {"APP\\", here + "\\APP\\", nullptr},
        {"APP\\.", here + "\\APP", "APP"},
        {".", here, "Sub"},
        {"\\NEW\\X.DLL", drive + "\\NEW\\X.DLL", "X.DLL"},
        {drive + "\\NEW\\..\\..\\X.DLL", drive + "\\X.DLL", "X.DLL"},
        {drive + "\\", drive + "\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CHAR full[MAX_PATH];
        LPSTR filePart = full;
        DWORD length = GetFullPathNameA(c.path.c_str(), MAX_PATH, full, &filePart);
        EXPECT_EQ(std::string(full, length), c.full);
        if (c.filePart == nullptr)
            EXPECT_EQ(filePart, nullptr);
        else
            EXPECT_STREQ(filePart, c.filePart);
    }
}

// A buffer too small gets nothing and the size needed, with the NUL.
TEST_F(WinPaths, FullPathTellsTheSizeItNeeds)
{
    InFolder current(dir_.Host("Sub"));
    const std::string full = dir_.Win("Sub\\X.DLL");
    CHAR buffer[MAX_PATH];
    EXPECT_EQ(GetFullPathNameA("X.DLL", (DWORD)full.size(), buffer, nullptr), full.size() + 1);
    EXPECT_EQ(GetFullPathNameA("X.DLL", (DWORD)full.size() + 1, buffer, nullptr), full.size());
    EXPECT_EQ(std::string(buffer), full);
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, buffer, nullptr), 0u);
}

// A full path of MAX_PATH characters or more is refused, whatever the
// buffer, even where the name given is short.
TEST_F(WinPaths, FullPathOfMaxPathCharactersIsRefused)
{
    InFolder current(dir_.Host("Sub"));
    const size_t here = dir_.Win("Sub").size() + 1;
    CHAR buffer[2 * MAX_PATH];
    for (size_t length : {size_t(MAX_PATH - 1), size_t(MAX_PATH), size_t(MAX_PATH + 5)}) {
        SCOPED_TRACE(length);
        const std::string name(length - here, 'N');
        SetLastError(ERROR_SUCCESS);
        DWORD written = GetFullPathNameA(name.c_str(), sizeof(buffer), buffer, nullptr);
        if (length < MAX_PATH) {
            EXPECT_EQ(written, length);
        } else {
            EXPECT_EQ(written, 0u);
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
        }
    }
}

// "/X" is rooted at the current drive as "\X" is. Wine takes a name that
// starts with '/' as a Linux path instead.
TEST_F(WinPaths, SlashStartsAtTheCurrentDrivesRoot)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine reads a name starting with '/' as a Linux path";
#endif
    InFolder current(dir_.Host("Sub"));
    const std::string fromRoot = WithSlashes(AfterDrive(dir_.Win("Sub\\mfc30.dll")));
    EXPECT_NE(GetFileAttributesA(fromRoot.c_str()), INVALID_FILE_ATTRIBUTES) << fromRoot;
}

TEST_F(WinPaths, MissingFileAndMissingFolderAreTold)
{
    struct Case {
        const char* name;
        DWORD error;
    } cases[] = {
        {"Sub\\absent.dll", ERROR_FILE_NOT_FOUND},
        {"Absent\\mfc30.dll", ERROR_PATH_NOT_FOUND},
        {"Sub\\mfc30.dll\\below", ERROR_PATH_NOT_FOUND},  // a file is no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFileAttributesA(dir_.Win(c.name).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// A separator after a file's name makes it a folder's name, which no file
// has: Windows neither opens the file nor creates one.
TEST_F(WinPaths, FileNameWithTrailingSeparatorIsRefused)
{
    EXPECT_EQ(GetFileAttributesA(dir_.Win("Sub\\mfc30.dll\\").c_str()), INVALID_FILE_ATTRIBUTES);
    for (const char* name : {"Sub\\mfc30.dll\\", "Sub\\new.txt\\"}) {
        SCOPED_TRACE(name);
        File file(dir_.Win(name), GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(file.error(), (DWORD)ERROR_INVALID_NAME);
    }
    EXPECT_FALSE(dir_.Exists("Sub/new.txt"));
    EXPECT_EQ(dir_.Read("Sub/mfc30.dll"), "dll");
}

// Trailing dots go from a path's last component, so one of dots alone
// names the folder it is in: no file is made of that name.
TEST_F(WinPaths, LastComponentOfDotsAloneNamesItsFolder)
{
    const std::string dots = dir_.Win("Sub\\...");
    DWORD attributes = GetFileAttributesA(dots.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "error " << GetLastError();
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    File file(dots, GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error(), (DWORD)ERROR_ACCESS_DENIED);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Host("Sub")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"mfc30.dll"}));
}

TEST(SystemDirectory, IsCWindowsSystem32)
{
    CHAR buffer[MAX_PATH];
    const std::string expected = "C:\\windows\\system32";
    ASSERT_EQ(GetSystemDirectoryA(buffer, MAX_PATH), (UINT)expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    // A buffer too small gets nothing and the size needed, NUL included.
    EXPECT_EQ(GetSystemDirectoryA(buffer, (UINT)expected.size()), (UINT)expected.size() + 1);
    DWORD attributes = GetFileAttributesA(buffer);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Names outside ASCII are Windows-1252 for the program and UTF-8 on disk.
TEST(AnsiNames, Windows1252NamesAreUtf8OnDisk)
{
    ScratchDir dir;
    {
        File created(dir.Win("caf\xE9 \x80.txt"), GENERIC_WRITE, CREATE_NEW);
        ASSERT_TRUE(created.ok()) << "error " << created.error();
    }
    EXPECT_TRUE(
        std::filesystem::exists(dir.Host() / std::filesystem::u8path(u8"caf\u00e9 \u20ac.txt")));
    EXPECT_NE(GetFileAttributesA(dir.Win("CAF\xC9 \x80.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(layer_test::FindNames(dir.Win("caf*")), (std::set<std::string>{"caf\xE9 \x80.txt"}));
}

// A name with characters the page lacks is given as Windows spells it: by
// the character's best fit (Omega as O, a with macron as a), else '?', one
// for each UTF-16 unit. The spelling names no file, and matches a pattern
// only where a wildcard stands for the character.
TEST(AnsiNames, CharactersThePageLacksAreGivenByTheirBestFit)
{
    ScratchDir dir;
    for (const char* name : {u8"MFC\u03a9.DLL", u8"\u0101.TXT", u8"\u4e2d.TXT", u8"\U0001F600.TXT"})
        std::ofstream(dir.Host() / std::filesystem::u8path(name)) << "x";
    EXPECT_EQ(layer_test::FindNames(dir.Win("*")),
              (std::set<std::string>{".", "..", "MFCO.DLL", "a.TXT", "?.TXT", "??.TXT"}));
    EXPECT_EQ(layer_test::FindNames(dir.Win("MFCO*")), (std::set<std::string>{"error 2"}));
    EXPECT_EQ(layer_test::FindNames(dir.Win("MFC?.DLL")), (std::set<std::string>{"MFCO.DLL"}));
    EXPECT_EQ(GetFileAttributesA(dir.Win("MFCO.DLL").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
