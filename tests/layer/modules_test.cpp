// LoadLibraryA, GetProcAddress and LoadStringA.
#include <filesystem>
#include <functional>

#include "layer_test_support.h"
#include "pe_image.h"

namespace {

using layer_test::ScratchDir;

typedef int (*ProbeAnswerProc)(void);
typedef DWORD (*ProbeAttributesProc)(LPCSTR);

// GetProcAddress gives one general function pointer type, and the caller names the real one as
// Proc. That type must match the export's true signature, since nothing checks it. A missing
// export comes back as null.
template <typename Proc>
Proc Resolve(HMODULE module, const char* name)
{
    // The step through void (*)(void) keeps compilers from warning about a cast between unlike
    // function types.
    return (Proc)(void (*)(void))GetProcAddress(module, name);
}

// Gives each test a fresh scratch folder with one library that loads and one file that is only
// text under a .DLL name.
class Modules : public testing::Test {
protected:
    Modules()
    {
        // ProbeLibraryImage is declared only when the build defines LAYER_PROBE_LIBRARY. It
        // returns an empty string if the built library can't be opened, and the load below would
        // then fail rather than this write.
        dir_.Write("PROBE.DLL", layer_test::ProbeLibraryImage());
        dir_.Write("TEXT.DLL", "this is no library");
    }
    ScratchDir dir_;
};

TEST_F(Modules, LibraryLoadsUnderAnySpellingAndGivesItsFunctions)
{
    // The file was written as PROBE.DLL, so the lower-case name loads only if case is ignored.
    HMODULE module = LoadLibraryA(dir_.Win("probe.dll").c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    auto answer = Resolve<ProbeAnswerProc>(module, "ProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // The library's own calls go through the same paths as the program's.
    auto attributes = Resolve<ProbeAttributesProc>(module, "ProbeAttributes");
    ASSERT_NE(attributes, nullptr);
    EXPECT_NE(attributes(dir_.Win("TEXT.DLL").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes(dir_.Win("absent").c_str()), INVALID_FILE_ATTRIBUTES);

    // An absent export must give null and set its own error, which is read before FreeLibrary can
    // change it.
    EXPECT_EQ(GetProcAddress(module, "ProbeMissing"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
}

// A file that is not there and a file that is no library both give null, so the error code is what
// tells them apart.
TEST_F(Modules, WhatCannotBeLoadedGivesNull)
{
    struct Case {
        const char* name;
        DWORD error;
    } cases[] = {
        {"ABSENT.DLL", ERROR_MOD_NOT_FOUND},
        {"TEXT.DLL", ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibraryA(dir_.Win(c.name).c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Where Windows looks for a library named by a relative path, "SUB\L.DLL"
// as much as a bare name: beside the program, in the system directory, then
// in the current directory (a name that starts with ".\" too). The version
// library looks beside the program, in the current directory, then in the
// system directory, and takes a name that starts with ".\" or "..\" as it
// stands. Measured under Wine with the Windows build.
enum Place { kBeside = 1, kSystem = 2, kHere = 4 };

// The program's folder and the system directory are shared with other processes, so the process id
// in the name keeps test programs that run at the same time from touching each other's files.
std::string ProcessTag()
{
#ifdef _WIN32
    return "LSTREL" + std::to_string(GetCurrentProcessId());
#else
    return "LSTREL" + std::to_string(getpid());
#endif
}

// Cuts the program's path before its last backslash, so "C:\T\x.exe" gives "C:\T". Callers add the
// separator themselves.
std::string ProgramFolderWin()
{
    CHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string win(path, length);
    return win.substr(0, win.find_last_of('\\'));
}

std::string SystemFolderWin()
{
    CHAR system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system, length);
}

// The host folders of the program and of the system directory.
std::filesystem::path ProgramFolderHost()
{
#ifdef _WIN32
    return ProgramFolderWin();
#else
    // The link names the running program whatever the current directory is, which matters because
    // LibrarySearch changes it.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

std::filesystem::path SystemFolderHost()
{
#ifdef _WIN32
    return SystemFolderWin();
#else
    return test_support::NativePrefix() / "drive_c" / "windows" / "system32";
#endif
}

// Builds a DLL image in memory whose file and product versions are both `version`, so that a copy
// can be recognised by its version alone.
std::string DllWithVersion(const char* version)
{
    mkpe::DllOptions options;
    mkpe::ParseVersion(version, &options.fileVersion);
    options.productVersion = options.fileVersion;
    std::vector<uint8_t> image = mkpe::BuildDll(options);
    return std::string(image.begin(), image.end());
}

// Replaces every occurrence and goes on searching after the inserted text, so a `to` that contains
// `from` is not expanded again. `from` must not be empty, or the loop would never end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Puts marked copies of a library in the three places of the search and reports which copy an
// answer came from. The current directory is a scratch folder while a test runs; it belongs to the
// whole process, so these tests can't share a process with others running at the same time.
class LibrarySearch : public testing::Test {
protected:
    LibrarySearch() : tag_(ProcessTag()), previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(here_.Host());
    }
    ~LibrarySearch() override
    {
        // Members are destroyed after this body, so the process has left the scratch folder by the
        // time here_ removes it. Windows won't delete a folder that is a process's current
        // directory.
        std::filesystem::current_path(previous_);
        // Also cleans up after a test that never calls Clear itself, such as FolderOnTheWay.
        Clear();
    }

    struct Folder {
        Place place;
        std::filesystem::path host;
        std::string win;
        const char* version;
    };
    // The first two numbers of each version must differ between folders, because VersionRead
    // compares nothing else.
    std::vector<Folder> Folders() const
    {
        return {{kBeside, ProgramFolderHost(), ProgramFolderWin(), "3.1.0.0"},
                {kSystem, SystemFolderHost(), SystemFolderWin(), "1.0.0.0"},
                {kHere, here_.Host(), here_.Win(), "2.0.0.0"}};
    }
    // The file `placed` ("/" between folders) in each folder of `places`:
    // the probe library, a DLL of that folder's version, or a folder.
    enum What { kProbe, kVersioned, kFolder };
    void Put(int places, const std::string& placed, What what) const
    {
        for (const Folder& f : Folders()) {
            if (!(places & f.place))
                continue;
            std::filesystem::path path = f.host / placed;
            std::filesystem::create_directories(path.parent_path());
            if (what == kFolder) {
                std::filesystem::create_directory(path);
                continue;
            }
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before anything tries to load it.
            std::ofstream(path, std::ios::binary)
                << (what == kProbe ? layer_test::ProbeLibraryImage() : DllWithVersion(f.version));
        }
    }
    // Removes only names made from tag_, as two of the folders hold files that are not the test's.
    // Errors are ignored because a case seldom fills every folder.
    void Clear() const
    {
        std::error_code ignored;
        for (const Folder& f : Folders()) {
            std::filesystem::remove_all(f.host / tag_, ignored);
            std::filesystem::remove(f.host / (tag_ + ".DLL"), ignored);
        }
    }
    // The folder whose copy of `placed` LoadLibraryA loaded for `name`.
    std::string Loaded(const std::string& name, const std::string& placed) const
    {
        HMODULE module = LoadLibraryA(name.c_str());
        if (module == nullptr)
            return "error " + std::to_string(GetLastError());
        CHAR path[MAX_PATH];
        // The path has to be asked for before FreeLibrary, after which the handle no longer names
        // a module.
        std::string got(path, GetModuleFileNameA(module, path, MAX_PATH));
        FreeLibrary(module);
        // Spelling may differ in case, and `placed` uses "/" where the module's path has "\". A
        // path that matches no folder is returned whole, so a failed check shows it.
        for (const Folder& f : Folders())
            if (lstrcmpiA(got.c_str(), (f.win + "\\" + Replace(placed, "/", "\\")).c_str()) == 0)
                return PlaceName(f.place);
        return got;
    }
    // The folder whose copy of the DLL the version library read for `name`.
    std::string VersionRead(const std::string& name) const
    {
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(name.c_str(), &handle);
        std::string block(size, '\0');
        VS_FIXEDFILEINFO* record = nullptr;
        UINT length = 0;
        // The size test comes first so that an empty block is never filled or queried. `record`
        // points into `block` and is valid only as long as that lives.
        if (size == 0 || !GetFileVersionInfoA(name.c_str(), handle, size, &block[0]) ||
            !VerQueryValueA(&block[0], "\\", (LPVOID*)&record, &length))
            return "error " + std::to_string(GetLastError());
        for (const Folder& f : Folders()) {
            mkpe::DllOptions options;
            mkpe::ParseVersion(f.version, &options.fileVersion);
            if (record->dwFileVersionMS == options.fileVersion.Ms())
                return PlaceName(f.place);
        }
        return "another version";
    }
    // The expected answers in the test's table are these very strings, so a change here must be
    // made there too.
    static std::string PlaceName(Place place)
    {
        return place == kBeside   ? "beside the program"
               : place == kSystem ? "system directory"
                                  : "current directory";
    }

    std::string tag_;
    ScratchDir here_;
    std::filesystem::path previous_;
};

TEST_F(LibrarySearch, RelativePathIsSearchedAsWindowsSearchesIt)
{
    // {S} stands for a folder name of this process's own.
    struct Case {
        bool load;  // LoadLibraryA, else the version library
        int places;
        const char* placed;
        const char* name;
        std::string windows;
    } cases[] = {
        {true, kBeside | kSystem | kHere, "{S}/L.DLL", "{S}\\L.DLL", "beside the program"},
        {true, kSystem | kHere, "{S}/L.DLL", "{S}\\L.DLL", "system directory"},
        {true, kHere, "{S}/L.DLL", "{S}\\L.DLL", "current directory"},
        {true, kBeside | kHere, "{S}/L.DLL", "{S}/L.DLL", "beside the program"},
        {true, kBeside | kHere, "{S}/L.DLL", ".\\{S}\\L.DLL", "beside the program"},
        {true, kBeside | kHere, "{S}/L.DLL", "{S}\\..\\{S}\\L.DLL", "beside the program"},
        {true, kSystem | kHere, "{S}.DLL", "{S}.DLL", "system directory"},
        {false, kBeside | kSystem | kHere, "{S}/V.DLL", "{S}\\V.DLL", "beside the program"},
        {false, kSystem | kHere, "{S}/V.DLL", "{S}\\V.DLL", "current directory"},
        {false, kSystem, "{S}/V.DLL", "{S}\\V.DLL", "system directory"},
        {false, kBeside | kHere, "{S}/V.DLL", ".\\{S}\\V.DLL", "current directory"},
        {false, kBeside | kHere, "{S}/V.DLL", "{S}\\..\\{S}\\V.DLL", "beside the program"},
        {false, kBeside | kHere, "{S}.DLL", "{S}.DLL", "beside the program"},
        {false, kSystem | kHere, "{S}.DLL", "{S}.DLL", "current directory"},
    };
    for (const Case& c : cases) {
        std::string placed = Replace(c.placed, "{S}", tag_);
        std::string name = Replace(c.name, "{S}", tag_);
        SCOPED_TRACE(name + (c.load ? " loaded" : " version"));
        // Each case starts with only its own copies in place. Without the Clear below, the copy
        // beside the program from the first case would answer the second, which expects the system
        // directory.
        Put(c.places, placed, c.load ? kProbe : kVersioned);
        EXPECT_EQ(c.load ? Loaded(name, placed) : VersionRead(name), c.windows);
        Clear();
    }
}

// A folder of that name beside the program where a library is looked for.
TEST_F(LibrarySearch, FolderOnTheWay)
{
    std::string placed = tag_ + "/L.DLL";
    Put(kBeside, placed, kFolder);
    Put(kHere, placed, kProbe);
    // Error 5 is ERROR_ACCESS_DENIED: the folder ends the search, and the good library in the
    // current directory is not reached.
    EXPECT_EQ(Loaded(tag_ + "\\L.DLL", placed), "error 5");
}

// The size counts the closing NUL. The text has 21 characters, so a size of 22 takes it whole, 21
// leaves 20 of them, and 4 leaves "No ".
TEST(StringTable, TextIsCutToTheBuffer)
{
    const std::string text = "No LST file specified";  // id 12
    struct Case {
        UINT id;
        int size;
        std::string expected;
    } cases[] = {
        {12, MAX_PATH, text},
        {12, (int)text.size() + 1, text},
        {12, (int)text.size(), text.substr(0, text.size() - 1)},
        {12, 4, "No "},
        {12, 2, "N"},
        {999, MAX_PATH, ""},
    };
    HINSTANCE self = GetModuleHandleA(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", size " << c.size);
        // One byte more than the largest size tried, so that buffer[c.size] is still inside the
        // array when the size is MAX_PATH.
        CHAR buffer[MAX_PATH + 1];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(LoadStringA(self, c.id, buffer, c.size), (int)c.expected.size());
        if (c.id != 999) {  // a missing string leaves the buffer as Windows pleases
            // The fill of '#' holds no NUL, so strnlen keeps the read inside the buffer even if
            // LoadStringA wrote no end to the text.
            EXPECT_EQ(std::string(buffer, strnlen(buffer, sizeof(buffer))), c.expected);
        }
        EXPECT_EQ(buffer[c.size], '#');  // nothing written past the buffer
    }
}

}  // namespace
