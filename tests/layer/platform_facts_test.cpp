// Answers of the platform that hold on Windows and under Wine alike, each
// one row: what the call gives, spelled out, against what Windows gives.
#include <filesystem>
#include <functional>

#include "layer_test_support.h"
#include "pe_image.h"

namespace {

using layer_test::FindNames;
using layer_test::ScratchDir;

const char kLibraryName[] = "LSTFACTS.DLL";  // a name no system has

std::string SystemPath(const char* name)
{
    CHAR system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system, length) + "\\" + name;
}

// The file version's major.minor read through the version library, or what
// failed, with the last error.
std::string VersionOf(const char* path)
{
    DWORD handle = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return "size 0, error " + std::to_string(GetLastError());
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(path, handle, size, &block[0]))
        return "no copy, error " + std::to_string(GetLastError());
    VS_FIXEDFILEINFO* record = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(&block[0], "\\", (LPVOID*)&record, &length) || length == 0)
        return "no record";
    return std::to_string(HIWORD(record->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(record->dwFileVersionMS));
}

// GetFileVersionInfoA alone, without the size call before it.
std::string CopyOfVersion(const char* path)
{
    char block[4096];
    SetLastError(ERROR_SUCCESS);
    if (GetFileVersionInfoA(path, 0, sizeof(block), block))
        return "copied";
    return "error " + std::to_string(GetLastError());
}

#ifdef _WIN32
const bool kOnWine = true;
#else
const bool kOnWine = false;
#endif

// VerQueryValueA with no sub-block at all, against its answer for "\".
std::string NullSubBlock(const std::string& dllPath)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &handle);
    std::string block(size, '\0');
    if (size == 0 || !GetFileVersionInfoA(dllPath.c_str(), handle, size, &block[0]))
        return "no version resource";
    LPVOID root = nullptr;
    LPVOID none = nullptr;
    UINT rootLength = 0;
    UINT noneLength = 0;
    BOOL rootFound = VerQueryValueA(&block[0], "\\", &root, &rootLength);
    BOOL noneFound = VerQueryValueA(&block[0], nullptr, &none, &noneLength);
    if (!noneFound)
        return "FALSE";
    return rootFound && none == root && noneLength == rootLength ? "TRUE, as for \\"
                                                                 : "TRUE, but not the root";
}

std::string DotEntries(const std::string& pattern)
{
    std::set<std::string> names = FindNames(pattern);
    std::string dots;
    for (const char* dot : {".", ".."})
        if (names.count(dot))
            dots += std::string(dots.empty() ? "" : " and ") + "\"" + dot + "\"";
    return dots.empty() ? "no dot entries" : dots;
}

class PlatformFacts : public testing::Test {
protected:
    PlatformFacts()
    {
        mkpe::DllOptions options;
        mkpe::ParseVersion("3.1.0.5", &options.fileVersion);
        options.productVersion = options.fileVersion;
        std::vector<uint8_t> image = mkpe::BuildDll(options);
        dir_.Write(kLibraryName, std::string(image.begin(), image.end()));
        dir_.MakeSubdir("SUB");
        previous_ = std::filesystem::current_path();
    }
    ~PlatformFacts() override
    {
        std::filesystem::current_path(previous_);
        SetFileAttributesA(SystemPath(kLibraryName).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(SystemPath(kLibraryName).c_str());
    }

    ScratchDir dir_;
    std::filesystem::path previous_;
};

// A DLL whose file ends inside its version block, after the fixed record:
// the version library reads the block with zeros past the end (Wine reads
// it through a view of the file) and finds the record.
TEST_F(PlatformFacts, VersionBlockCutByTheFileEndAfterItsRecord)
{
    namespace L = mkpe::layout;
    mkpe::DllOptions options;
    mkpe::ParseVersion("4.2.0.0", &options.fileVersion);
    std::vector<uint8_t> image = mkpe::BuildDll(options);
    const size_t recordEnd = L::kSectionFileOffset + L::kFixedInfo + sizeof(VS_FIXEDFILEINFO);
    for (size_t length : {recordEnd, recordEnd + 1, recordEnd + 100, (size_t)900}) {
        ASSERT_LT(length, image.size());
        dir_.Write("CUT.DLL", std::string(image.begin(), image.begin() + length));
        EXPECT_EQ(VersionOf(dir_.Win("CUT.DLL").c_str()), "4.2") << length;
    }
}

// An integer resource name is the entry's low word: bits set above it
// (damage, or another tool's flags) leave the type and name found.
TEST_F(PlatformFacts, ResourceIdsAreTheEntrysLowWord)
{
    namespace L = mkpe::layout;
    mkpe::DllOptions options;
    mkpe::ParseVersion("4.2.0.0", &options.fileVersion);
    const std::vector<uint8_t> whole = mkpe::BuildDll(options);
    struct Case {
        uint32_t at;  // inside the resource section
        uint8_t value;
    } cases[] = {
        {L::kTypeDirectory + 16 + 2, 0x01},
        {L::kTypeDirectory + 16 + 3, 0x7F},
        {L::kNameDirectory + 16 + 2, 0x10},
        {L::kNameDirectory + 16 + 3, 0x01},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = whole;
        image[L::kSectionFileOffset + c.at] = c.value;
        dir_.Write("IDS.DLL", std::string(image.begin(), image.end()));
        EXPECT_EQ(VersionOf(dir_.Win("IDS.DLL").c_str()), "4.2") << c.at;
    }
}

TEST_F(PlatformFacts, AnswersAsWindowsDoes)
{
    struct Fact {
        const char* about;
        std::function<std::string()> observe;
        std::string windows;
    } facts[] = {
        // The version library looks for a bare name where LoadLibraryA would.
        {"bare name of a library in the system directory",
         [&] {
             std::string placed = SystemPath(kLibraryName);
             if (!CopyFileA(dir_.Win(kLibraryName).c_str(), placed.c_str(), FALSE))
                 return "cannot place it, error " + std::to_string(GetLastError());
             std::filesystem::current_path(dir_.Host("SUB"));
             std::string version = VersionOf(kLibraryName);
             DeleteFileA(placed.c_str());
             return version;
         },
         "3.1"},
        {"bare name of a library in the current directory",
         [&] {
             std::filesystem::current_path(dir_.Host());
             return VersionOf(kLibraryName);
         },
         "3.1"},
        {"bare name of a library that is nowhere",
         [&] {
             std::filesystem::current_path(dir_.Host("SUB"));
             return VersionOf(kLibraryName);
         },
         "size 0, error 2"},
        // The empty name and a folder's name name no file. Wine answers the
        // empty name with ERROR_BAD_PATHNAME and a folder with
        // ERROR_ACCESS_DENIED, where the native layer gives
        // ERROR_FILE_NOT_FOUND for both (README, "Where the builds differ").
        {"version of the empty name", [] { return VersionOf(""); },
         kOnWine ? "size 0, error 161" : "size 0, error 2"},
        {"version of a folder's name", [&] { return VersionOf(dir_.Win("SUB").c_str()); },
         kOnWine ? "size 0, error 5" : "size 0, error 2"},
        {"version copy of the empty name", [] { return CopyOfVersion(""); },
         kOnWine ? "error 3" : "error 2"},
        {"VerQueryValueA with a null sub-block",
         [&] { return NullSubBlock(dir_.Win(kLibraryName)); }, "TRUE, as for \\"},
        {"FindFirstFileA at a drive's root", [] { return DotEntries("C:\\*"); }, "no dot entries"},
        {"FindFirstFileA below a drive's root", [&] { return DotEntries(dir_.Win("*")); },
         "\".\" and \"..\""},
    };
    for (const Fact& fact : facts)
        EXPECT_EQ(fact.observe(), fact.windows) << fact.about;
}

}  // namespace

namespace {

// What LZOpenFileA and LZCopy do with a device name, as the tool's [Files]
// pass writes a target and reads a source: "takes the data" (opened, the
// 7 bytes written, no file made), "a file" (an ordinary file of that name),
// or "refused, error N"; then, read as a source, "not found" or "read".
std::string DeviceOutcome(const ScratchDir& dir, const std::string& name)
{
    size_t namesBefore = test_support::HostFolderNames(dir.Host()).size();
    OFSTRUCT record = {};
    INT source = LZOpenFileA((LPSTR)dir.Win("SRC.TXT").c_str(), &record, OF_READ);
    record = {};
    SetLastError(ERROR_SUCCESS);
    INT target = LZOpenFileA((LPSTR)dir.Win(name).c_str(), &record,
                             OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE);
    std::string outcome;
    if (target < 0) {
        outcome = "refused, error " + std::to_string(GetLastError());
    } else {
        LONG copied = LZCopy(source, target);
        LZClose(target);
        bool made = test_support::HostFolderNames(dir.Host()).size() != namesBefore;
        outcome = made          ? "a file"
                  : copied == 7 ? "takes the data"
                                : "copied " + std::to_string(copied);
    }
    LZClose(source);
    record = {};
    INT read = LZOpenFileA((LPSTR)dir.Win(name).c_str(), &record, OF_READ);
    outcome += read < 0 ? "; not found" : "; read";
    if (read >= 0)
        LZClose(read);
    for (const std::string& left : test_support::HostFolderNames(dir.Host()))
        if (left != "SRC.TXT")
            std::filesystem::remove(dir.Host(left));
    return outcome;
}

// Device names as Windows has them, whatever the folder, with any extension
// and trailing blanks or dots, as the Windows build meets them under Wine:
// NUL takes the data; AUX and COM1 go to the first serial port (the data is
// gone natively); the console is refused with ERROR_INVALID_HANDLE; a port
// that is not there (the printer, COM2-9) with ERROR_FILE_NOT_FOUND. No
// device is read as a source. Wine 8 makes COM0 and LPT0 ordinary files;
// Windows reserves them, and natively they are ports that are not there.
TEST(PlatformDevices, DeviceNamesAsWindowsHasThem)
{
    ScratchDir dir;
    dir.Write("SRC.TXT", "hello\r\n");
    // Wine's COM1 is the host's first serial port, where there is one.
    const bool serialPort = !kOnWine || FindNames("Z:\\dev\\ttyS0").count("ttyS0") == 1;
    const std::string serial =
        serialPort ? "takes the data; not found" : "refused, error 2; not found";
    struct Row {
        const char* name;
        std::string outcome;
    } rows[] = {
        {"NUL", "takes the data; not found"},
        {"NUL.TXT", "takes the data; not found"},
        {"nul ", "takes the data; not found"},
        {"Nul.tx.", "takes the data; not found"},
        {"CON", "refused, error 6; not found"},
        {"CON.TXT", "refused, error 6; not found"},
        {"CONIN$", "refused, error 6; not found"},
        {"CONOUT$", "refused, error 6; not found"},
        {"PRN", "refused, error 2; not found"},
        {"PRN.TXT", "refused, error 2; not found"},
        {"LPT1", "refused, error 2; not found"},
        {"LPT1.TXT", "refused, error 2; not found"},
        {"lpt9", "refused, error 2; not found"},
        {"COM2", "refused, error 2; not found"},
        {"COM9.LOG", "refused, error 2; not found"},
        {"AUX", serial},
        {"AUX.TXT", serial},
        {"COM1", serial},
        {"COM1 .LOG", serial},
        {"COM0", kOnWine ? "a file; read" : "refused, error 2; not found"},
        {"LPT0", kOnWine ? "a file; read" : "refused, error 2; not found"},
        {"CONSOLE", "a file; read"},
        {"COM10", "a file; read"},
        {"./NUL", "takes the data; not found"},  // a slash separates as a backslash does
        {"./CON.TXT", "refused, error 6; not found"},
        {"./NULL", "a file; read"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DeviceOutcome(dir, row.name), row.outcome) << row.name;
}

// A device name right after a drive's colon, in that drive's current folder.
TEST(PlatformDevices, DeviceNameAfterADrivesColon)
{
    struct Row {
        const char* path;
        const char* windows;
    } rows[] = {
        {"C:NUL", "opened"},
        {"C:nul.txt", "opened"},
        {"C:CON", "error 6"},
        {"C:PRN.TXT", "error 2"},
    };
    for (const Row& row : rows) {
        HANDLE file = CreateFileA(row.path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        std::string answer =
            file != INVALID_HANDLE_VALUE ? "opened" : "error " + std::to_string(GetLastError());
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_EQ(answer, row.windows) << row.path;
    }
}

// A device name in a folder that is not there, or in the place of a file,
// names no device: every call that would open it finds no path.
TEST(PlatformDevices, DeviceNameInAFolderThatIsNotThere)
{
    ScratchDir dir;
    dir.Write("A.TXT", "a");
    for (const char* name :
         {"NEW\\NUL", "NEW\\NUL.TXT", "NEW\\CON", "NEW\\LPT1", "A.TXT\\NUL", "NEW\\X\\COM1"}) {
        SCOPED_TRACE(name);
        std::string path = dir.Win(name);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
        OFSTRUCT record = {};
        EXPECT_LT(LZOpenFileA(&path[0], &record, OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE), 0);
        EXPECT_EQ(record.nErrCode, ERROR_PATH_NOT_FOUND);
        EXPECT_FALSE(CopyFileA(dir.Win("A.TXT").c_str(), path.c_str(), FALSE));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    }
    // Through ".." the folder that is there counts.
    OFSTRUCT record = {};
    std::string throughDots = dir.Win("NEW\\..\\NUL");
    INT nul = LZOpenFileA(&throughDots[0], &record, OF_CREATE | OF_WRITE);
    EXPECT_GE(nul, 0);
    if (nul >= 0)
        LZClose(nul);
    EXPECT_EQ(test_support::HostFolderNames(dir.Host()), std::vector<std::string>{"A.TXT"});
}

// CopyFileA, DeleteFileA and MoveFileExA with device names, as Wine answers
// the Windows build: a copy onto a device that takes data succeeds; no
// device is copied from, deleted or renamed.
TEST(PlatformDevices, FileCallsOnDeviceNames)
{
    ScratchDir dir;
    dir.Write("A.TXT", "a");
    enum Op { kCopy, kDelete, kRename };
    struct Row {
        Op op;
        const char* from;
        const char* to;
        const char* windows;
    } rows[] = {
        {kCopy, "A.TXT", "NUL", "done"},       {kCopy, "A.TXT", "NUL.TXT", "done"},
        {kCopy, "A.TXT", "CON", "error 6"},    {kCopy, "A.TXT", "PRN", "error 2"},
        {kCopy, "NUL", "B.TXT", "error 87"},   {kCopy, "COM2", "B.TXT", "error 2"},
        {kDelete, "NUL", "", "error 87"},      {kDelete, "PRN.TXT", "", "error 2"},
        {kRename, "A.TXT", "NUL", "error 66"}, {kRename, "A.TXT", "LPT1", "error 66"},
    };
    for (const Row& row : rows) {
        std::string from = dir.Win(row.from);
        std::string to = dir.Win(row.to);
        BOOL ok = row.op == kCopy ? CopyFileA(from.c_str(), to.c_str(), FALSE)
                  : row.op == kDelete
                      ? DeleteFileA(from.c_str())
                      : MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
        std::string answer = ok ? "done" : "error " + std::to_string(GetLastError());
        EXPECT_EQ(answer, row.windows) << row.op << " " << row.from << " " << row.to;
    }
    EXPECT_EQ(test_support::HostFolderNames(dir.Host()), std::vector<std::string>{"A.TXT"});
}

}  // namespace
