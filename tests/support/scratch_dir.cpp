/*
 * Gives each scratch folder a place below one temporary root per process, reachable both as a host
 * path and as a Windows name. The root is made before main and outside Windows also holds a prefix
 * whose m: link leads to the scratch folders, so M:\S1 and the matching host path are the same
 * place. A scratch folder is deleted with its object, and the root with the rest at exit. The box
 * log lies in that root too, so all tests of the process share it.
 */
#include "scratch_dir.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace test_support {
namespace {

// Read-only files would stop the clean-up on Windows.
void MakeTreeWritable(const fs::path& dir)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
}

// The host folder behind every scratch folder of this process, and its
// Windows name.
struct ScratchRoot {
    fs::path root;   // removed at the end
    fs::path drive;  // what the Windows names start from
    std::string win;

    ScratchRoot()
    {
#ifdef _WIN32
        root =
            fs::temp_directory_path() / ("lstinst-tests-" + std::to_string(GetCurrentProcessId()));
        std::error_code ignored;
        // Process ids are reused, so an earlier run may have left a folder of this name.
        fs::remove_all(root, ignored);
        fs::create_directories(root);
        drive = root;
        win = root.string();
#else
        std::string pattern = (fs::temp_directory_path() / "lstinst-tests-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `pattern` holds the real name only after this
        // call.
        if (mkdtemp(&pattern[0]) == nullptr) {
            perror("mkdtemp");
            abort();
        }
        root = pattern;
        drive = root / "m";
        fs::create_directories(drive);
        fs::create_directories(root / "prefix" / "dosdevices");
        fs::create_directory_symlink(drive, root / "prefix" / "dosdevices" / "m:");
        // The final 1 replaces an inherited value, which keeps the tests out of the user's own
        // prefix.
        setenv("WINEPREFIX", (root / "prefix").c_str(), 1);
        setenv("LSTINST_BOXLOG", (root / "boxes.jsonl").c_str(), 1);
        unsetenv("LSTINST_ANSWERS");
        win = "M:";
#endif
    }

    ~ScratchRoot()
    {
        std::error_code ignored;
        MakeTreeWritable(root);
        fs::remove_all(root, ignored);
    }
};

// Built on the first call, so static initializers in other files may use it before this file's own
// have run.
ScratchRoot& Root()
{
    static ScratchRoot root;
    return root;
}

// Before main, ahead of the layer's first call.
const ScratchRoot& g_rootBeforeMain = Root();

}  // namespace

ScratchDir::ScratchDir()
{
    static int serial = 0;
    name_ = "S" + std::to_string(++serial);
    // Host() is built from `name_`, which must be set by now.
    fs::create_directories(Host());
}

ScratchDir::ScratchDir(const std::string& name) : name_(name)
{
    // Keeps the folder a single level: "A/b" becomes "A_b".
    for (char& c : name_)
        c = c == '/' ? '_' : c;
    std::error_code ignored;
    // A named folder may already exist, so it is emptied first; two live objects of one name would
    // share it.
    fs::remove_all(Host(), ignored);
    fs::create_directories(Host());
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    MakeTreeWritable(Host());
    fs::remove_all(Host(), ignored);
}

std::string ScratchDir::Win() const
{
    return Root().win + "\\" + name_;
}

std::string ScratchDir::Win(const std::string& name) const
{
    // `name` goes in unchanged, so a caller wanting a nested path supplies the backslashes.
    return Win() + "\\" + name;
}

fs::path ScratchDir::Host() const
{
    return Root().drive / name_;
}

fs::path ScratchDir::Host(const std::string& name) const
{
    return Host() / name;
}

void ScratchDir::Write(const std::string& name, const std::string& text) const
{
    WriteHostFile(Host(name), text);
}

void ScratchDir::Write(const std::string& name, const Bytes& data) const
{
    WriteHostFile(Host(name), data);
}

std::string ScratchDir::Read(const std::string& name) const
{
    return ReadHostText(Host(name));
}

bool ScratchDir::Exists(const std::string& name) const
{
    return HostFileExists(Host(name));
}

void ScratchDir::MakeSubdir(const std::string& name) const
{
    fs::create_directories(Host(name));
}

void ScratchDir::SetReadOnly(const std::string& name, bool readOnly) const
{
    const fs::perms write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Only the write bits change, and for all three classes: 0644 becomes 0444, and making that
    // writable again gives 0666.
    fs::permissions(Host(name), write, readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

fs::path NativePrefix()
{
    return Root().root / "prefix";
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
    const fs::path log = Root().root / "boxes.jsonl";
    // If no log exists yet, the open fails and the loop adds nothing.
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();
    // Empties the log so that each line is returned once; the unnamed stream closes at the end of
    // the statement.
    std::ofstream(log, std::ios::trunc);
    return lines;
}

}  // namespace test_support
