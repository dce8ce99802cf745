/*
 * Builds a throwaway prefix folder whose m: link leads to a plain host folder, so one file can be
 * reached by a host path or by an M: path. SetUpDrive must run first, because the path and write
 * functions rely on the folder it records. Setup and write failures end the process.
 */
#include "fuzz_drive.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace fuzz {
namespace {

fs::path g_root;   // removed at exit
fs::path g_drive;  // what M:\ is

void RemoveRoot()
{
    // The error_code overload does not throw on a failed removal; an exception leaving an exit
    // handler would terminate the process.
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
}

}  // namespace

void SetUpDrive()
{
    // A second call would otherwise replace g_root, and the first folder would never be removed.
    if (!g_root.empty())
        return;
    // tmpfs when there is one: every input is written to a file.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    // mkdtemp overwrites the six X's in place, so the string must be writable.
    std::string pattern = std::string(base) + "/lstinst-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    g_root = pattern;
    g_drive = g_root / "m";
    fs::create_directories(g_drive);
    fs::create_directories(g_root / "prefix" / "dosdevices");
    fs::create_symlink(g_drive, g_root / "prefix" / "dosdevices" / "m:");
    setenv("WINEPREFIX", (g_root / "prefix").c_str(), 1);
    unsetenv("LSTINST_BOXLOG");
    unsetenv("LSTINST_ANSWERS");
    atexit(RemoveRoot);
}

std::string DriveHost(const std::string& relative)
{
    return (g_drive / relative).string();
}

std::string DriveWin(const std::string& relative)
{
    // For example, "a/b.bin" gives M:\a\b.bin.
    std::string path = "M:\\" + relative;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void WriteDriveFile(const std::string& relative, const uint8_t* data, size_t size)
{
    std::string host = DriveHost(relative);
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(host.c_str());
        abort();
    }
    // write may take fewer bytes than asked, so the loop resumes after them; size 0 leaves an
    // empty file.
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put <= 0) {
            perror(host.c_str());
            abort();
        }
        data += put;
        size -= (size_t)put;
    }
    close(fd);
}

void PropertyFailed(const char* what, const char* file, int line)
{
    fprintf(stderr, "\nFUZZ PROPERTY FAILED at %s:%d: %s\n", file, line, what);
    abort();
}

}  // namespace fuzz
