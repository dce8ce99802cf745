/*
 * Starts each child through RunChild, which Best repeats and SameFiles uses to run cmp, so callers
 * judge success by one raw wait status, zero for a clean exit. MakeLibraryInput needs no child and
 * reads the library directory itself. Nothing is kept between calls.
 */
#include "bench_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

const char kLibraries[] = "/usr/lib/x86_64-linux-gnu";

}  // namespace

Run RunChild(const std::vector<std::string>& args, const char* out, const char* dir)
{
    // The pointers borrow the strings in args, which outlive the exec; execvp needs the closing
    // null.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child == 0) {
        // The directory changes before the open, so a relative `out` lands inside `dir`.
        if (dir != nullptr && chdir(dir) != 0)
            _exit(127);
        if (out != nullptr) {
            int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
        }
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit leaves the parent's copied stdio buffers
        // unflushed.
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    // Collects this child's usage alone; exit code 1 arrives as status 256.
    wait4(child, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond part may be negative: 1.9 s to 3.1 s gives 2 - 0.8 = 1.2.
    double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    return {seconds, usage.ru_maxrss, status};
}

Run Best(const std::vector<std::string>& args, const char* out, int runs, const char* dir)
{
    // The huge start time loses to a real run, but comes back unchanged when runs is 0.
    Run best = {1e9, 0, 0};
    for (int i = 0; i < runs; ++i) {
        Run r = RunChild(args, out, dir);
        if (r.status != 0)
            return r;
        best.peakKiB = std::max(best.peakKiB, r.peakKiB);
        best.seconds = std::min(best.seconds, r.seconds);
    }
    return best;
}

bool MakeLibraryInput(const std::string& path, size_t size)
{
    DIR* dir = opendir(kLibraries);
    if (dir == nullptr)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (strstr(entry->d_name, ".so") != nullptr)
            names.push_back(std::string(kLibraries) + "/" + entry->d_name);
    closedir(dir);
    // readdir promises no order; sorting keeps the input the same between runs.
    std::sort(names.begin(), names.end());
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    size_t total = 0;
    std::vector<char> block(1 << 20);
    for (const std::string& name : names) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        FILE* in = fopen(name.c_str(), "rb");
        if (in == nullptr)
            continue;
        size_t got;
        while (total < size && (got = fread(block.data(), 1, block.size(), in)) > 0) {
            // Trims the last block so the total stops exactly at size.
            got = std::min(got, size - total);
            fwrite(block.data(), 1, got, out);
            total += got;
        }
        fclose(in);
        if (total >= size)
            break;
    }
    fclose(out);
    return total == size;
}

bool SameFiles(const std::string& a, const std::string& b)
{
    return RunChild({"cmp", "-s", a, b}, nullptr).status == 0;
}
