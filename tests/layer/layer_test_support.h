// What the layer's tests share: scratch folders with Windows names (from the
// test-support library), small wrappers over the calls under test, and the one fact
// about the running platform that changes an answer.
#ifndef LSTINST_TESTS_LAYER_SUPPORT_H
#define LSTINST_TESTS_LAYER_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "test_boxes.h"
#include "scratch_dir.h"

namespace layer_test {

using test_support::ScratchDir;

// Whether the Windows build runs under Wine, where a few answers are
// Wine's own (README, "Where the builds differ").
inline bool UnderWine()
{
#ifdef _WIN32
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Under Wine, a process of root writes over and truncates read-only files
// because Linux lets root do so. Wine's view of /proc tells its user id.
inline bool WineRunsAsRoot()
{
#ifdef _WIN32
    static const bool root = [] {
        std::ifstream status("Z:\\proc\\self\\status");
        std::string label;
        long uid = -1;
        while (status >> label) {
            if (label == "Uid:" && status >> uid)
                return uid == 0;
        }
        return false;
    }();
    return root;
#else
    return false;
#endif
}

#define LAYER_SKIP_IF_WINE_ROOT()     \
    if (layer_test::WineRunsAsRoot()) \
    GTEST_SKIP() << "Wine run by root writes over read-only files, as Linux lets root"

#ifdef LAYER_PROBE_LIBRARY
// The bytes of the probe library the build made (probe_library.cpp). Its
// path is a Linux one; Wine finds it on Z:.
inline std::string ProbeLibraryImage()
{
    std::ifstream in(
#ifdef _WIN32
        "Z:" LAYER_PROBE_LIBRARY,
#else
        LAYER_PROBE_LIBRARY,
#endif
        std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

// The names FindFirstFileA/FindNextFileA give for a pattern, or the error of
// FindFirstFileA as "error N".
inline std::set<std::string> FindNames(const std::string& pattern)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return {"error " + std::to_string(GetLastError())};
    std::set<std::string> names;
    do
        names.insert(data.cFileName);
    while (FindNextFileA(search, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        names.insert("end error " + std::to_string(GetLastError()));
    if (!FindClose(search))
        names.insert("close failed");
    return names;
}

// Opens with CreateFileA; the handle is closed when the object goes.
class File {
public:
    File(const std::string& path, DWORD access, DWORD disposition, DWORD attributes = 0)
        : handle_(CreateFileA(path.c_str(), access, 0, nullptr, disposition,
                              attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr)),
          error_(GetLastError())
    {
    }
    ~File()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }  // GetLastError right after CreateFileA
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
    DWORD error_;
};

// Whether GetFileAttributesA finds something of that name.
inline bool Found(const std::string& winPath)
{
    return GetFileAttributesA(winPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes `data` to a temporary file beside `target` and renames that onto
// it, as an install puts a file in place.
inline bool PutInPlace(const std::string& folder, const std::string& target,
                       const std::string& data)
{
    CHAR temp[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "LST", 0, temp) == 0)
        return false;
    {
        File file(temp, GENERIC_WRITE, OPEN_EXISTING);
        DWORD put = 0;
        if (!file.ok() || !WriteFile(file.handle(), data.data(), (DWORD)data.size(), &put, NULL))
            return false;
    }
    return MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// A small file's bytes through CreateFileA and ReadFile, or "error N".
inline std::string ReadThrough(const std::string& winPath)
{
    File file(winPath, GENERIC_READ, OPEN_EXISTING);
    char buffer[64];
    DWORD got = 0;
    if (!file.ok() || !ReadFile(file.handle(), buffer, sizeof(buffer), &got, NULL))
        return "error " + std::to_string(GetLastError());
    return std::string(buffer, got);
}

// The names in a host folder, as the host spells them.
inline std::set<std::string> HostNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

inline bool IsReadOnly(const std::string& winPath)
{
    DWORD attributes = GetFileAttributesA(winPath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

#ifndef _WIN32
// What `run` returns in a child process of its own (fork), which starts from
// what this one has set up and learnt, and keeps whatever it changes in the
// layer's state to itself.
inline std::string InChild(const std::function<std::string()>& run)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string said = run();
        (void)!write(out[1], said.data(), said.size());
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof(buffer))) > 0;)
        said.append(buffer, (size_t)got);
    close(out[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return said;
}
#endif

}  // namespace layer_test

#endif
