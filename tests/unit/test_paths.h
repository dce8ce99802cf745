// Scratch folders named by Windows paths on both builds. The tests write and
// read their files through the host (std::filesystem), so that only the code
// under test goes through the platform.
//
// Windows build: a folder under the user's temporary directory; its path is
// already a Windows path.
// Native build: each test program gets a prefix of its own ($WINEPREFIX, set
// before the first layer call) whose drive M: links to a host folder, so the
// code under test sees short paths such as M:\S1\A.TXT.
#ifndef LSTINST_TEST_PATHS_H
#define LSTINST_TEST_PATHS_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace test_paths {

namespace fs = std::filesystem;

// Host folder behind every scratch folder of this process, and its Windows
// name.
struct ScratchRoot {
    fs::path host;
    std::string win;

    ScratchRoot()
    {
#ifdef _WIN32
        host =
            fs::temp_directory_path() / ("lstinst-unit-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(host);
        win = host.string();
#else
        char pattern[] = "/tmp/lstinst-unit-XXXXXX";
        host = mkdtemp(pattern);
        fs::path prefix = host / "prefix";
        fs::create_directories(prefix / "dosdevices");
        fs::create_directories(host / "m");
        fs::create_directory_symlink(host / "m", prefix / "dosdevices" / "m:");
        setenv("WINEPREFIX", prefix.c_str(), 1);
        host /= "m";
        win = "M:";
#endif
    }

    ~ScratchRoot()
    {
        std::error_code ignored;
#ifdef _WIN32
        fs::remove_all(host, ignored);
#else
        fs::remove_all(host.parent_path(), ignored);
#endif
    }
};

// Built during static initialisation, before any test touches the layer.
inline ScratchRoot& Root()
{
    static ScratchRoot root;
    return root;
}
inline const bool kRootReady = (Root(), true);

// One empty folder for one test, removed with everything in it afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        static int serial = 0;
        name_ = "S" + std::to_string(++serial);
        fs::create_directories(Host());
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        MakeTreeWritable(Host());
        fs::remove_all(Host(), ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Windows path of the folder (no trailing backslash) or of a name in it.
    std::string Win() const { return Root().win + "\\" + name_; }
    std::string Win(const std::string& name) const { return Win() + "\\" + name; }

    fs::path Host() const { return Root().host / name_; }
    fs::path Host(const std::string& name) const { return Host() / name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        WriteHost(Host(name), bytes);
    }

    bool Exists(const std::string& name) const { return fs::exists(Host(name)); }

    std::string Read(const std::string& name) const { return ReadHost(Host(name)); }

    // The same for a host file anywhere.
    static void WriteHost(const fs::path& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }

    static std::string ReadHost(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void MakeSubdir(const std::string& name) const { fs::create_directories(Host(name)); }

    void SetReadOnly(const std::string& name, bool readOnly) const
    {
        const fs::perms write =
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        fs::permissions(Host(name), write,
                        readOnly ? fs::perm_options::remove : fs::perm_options::add);
    }

private:
    // Read-only files would stop the clean-up on Windows.
    static void MakeTreeWritable(const fs::path& dir)
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }

    std::string name_;
};

}  // namespace test_paths

#endif
