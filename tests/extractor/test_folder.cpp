/*
 * Gives each test a folder of its own under one temporary root and names it in two ways: Win
 * builds the path handed to Win32 calls, Host the path of the same place for the standard library.
 * The root is created during static initialization and, outside Windows, exports the environment
 * that points the native layer at it. The file helpers work on host paths only, so tests can
 * prepare and inspect files without the Win32 calls under test. The box log is shared by the whole
 * program, and TakeBoxLog empties it as it reads.
 */
#include "test_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// One root per test program, removed when it ends. Natively it holds the
// prefix (dosdevices/m: -> m) and the box log as well.
struct TestRoot {
    fs::path root;
    fs::path drive;  // what the tests' Win32 paths start from
    std::string winDrive;
    // Stays empty on Windows, where TakeBoxLog returns before using it.
    fs::path boxLog;

    TestRoot()
    {
#ifdef _WIN32
        // The process ID keeps programs running side by side apart. IDs are reused, so a folder
        // left by an earlier run is removed first.
        root = fs::temp_directory_path() / ("lstinst-ext-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(root);
        fs::create_directories(root);
        drive = root;
        winDrive = root.string();
#else
        // mkdtemp replaces the six X in place and creates the folder, so it needs a writable
        // buffer, which afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "lstinst-ext-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        drive = root / "m";
        fs::create_directories(drive);
        fs::create_directories(root / "prefix" / "dosdevices");
        // Makes drive M: of the prefix lead to root/m, so M:\T\A.TXT and root/m/T/A.TXT are one
        // file.
        fs::create_symlink(drive, root / "prefix" / "dosdevices" / "m:");
        boxLog = root / "boxes.jsonl";
        setenv("WINEPREFIX", (root / "prefix").c_str(), 1);
        setenv("LSTINST_BOXLOG", boxLog.c_str(), 1);
        winDrive = "M:";
#endif
    }

    ~TestRoot()
    {
        // With an error code remove_all reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

TestRoot& Root()
{
    // Built on first use, so a caller in another static initializer gets a finished root too.
    static TestRoot root;
    return root;
}

// Before main: the native layer reads WINEPREFIX once, at its first call.
TestRoot& g_rootBeforeMain = Root();

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

TestFolder::TestFolder(const std::string& name) : name_(name)
{
    // Names of parameterized tests contain slashes, which would make nested folders:
    // "P/Suite.Case/0" becomes "P_Suite.Case_0". This must come before Host is called, as Host
    // builds its path from name_.
    std::replace(name_.begin(), name_.end(), '/', '_');
    fs::remove_all(Host());
    fs::create_directories(Host());
}

TestFolder::~TestFolder()
{
    std::error_code ignored;
    fs::remove_all(Host(), ignored);
}

std::string TestFolder::Win(const std::string& relative) const
{
    std::string path = Root().winDrive + "\\" + name_;
    return relative.empty() ? path : path + "\\" + Backslashed(relative);
}

std::string TestFolder::Host(const std::string& relative) const
{
    fs::path path = Root().drive / name_;
    return (relative.empty() ? path : path / relative).string();
}

void TestFolder::MakeDir(const std::string& relative) const
{
    fs::create_directories(Host(relative));
}

Bytes ReadHostFile(const std::string& hostPath)
{
    // A file that cannot be opened reads as empty rather than failing. Binary mode keeps line ends
    // and 0x1A bytes as they are on Windows.
    std::ifstream in(hostPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& hostPath, const Bytes& data)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
}

bool HostFileExists(const std::string& hostPath)
{
    return fs::exists(hostPath);
}

std::vector<std::string> HostFolderNames(const std::string& hostPath)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(hostPath))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no particular order, so sorting makes the result comparable with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string BuildTreeWinPath(const std::string& hostPath)
{
    // Z: is the host's root under Wine and in the native layer's prefix.
    return "Z:" + Backslashed(hostPath);
}

void SetTestEnvironment(const char* name, const char* value)
{
#ifdef _WIN32
    // Through the C runtime, whose copy of the environment getenv reads.
    _putenv((std::string(name) + "=" + value).c_str());
#else
    setenv(name, value, 1);
#endif
}

bool BoxLogAvailable()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

std::vector<std::string> TakeBoxLog()
{
    std::vector<std::string> lines;
    if (!BoxLogAvailable())
        return lines;
    std::string path = Root().boxLog.string();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Closed before the file is opened again to be truncated, so the next call returns only lines
    // logged after this one.
    in.close();
    std::ofstream(path, std::ios::trunc);
    return lines;
}
