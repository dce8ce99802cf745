// Expansion benchmark: a 64 MB SZDD file made from the system's shared
// libraries, expanded by our LZ32 (lz_copy) and by 7-Zip (`7z x -so`), each
// run as a child process writing to /dev/null. Prints the best of a few
// runs as MB/s, the peak memory of each, and the ratio.
// Usage: expand_bench LSTPACK LZ_COPY [WORK_DIR]
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t kInputSize = size_t(64) << 20;
constexpr int kRuns = 5;
const char kLibraries[] = "/usr/lib/x86_64-linux-gnu";

struct Run {
    double seconds;
    long peakKiB;
    int status;
};

// Runs argv with standard output sent to `out` (or inherited), and measures
// wall time and the child's peak resident memory.
Run RunChild(const std::vector<std::string>& args, const char* out)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child == 0) {
        if (out != nullptr) {
            int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
        }
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    wait4(child, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    return {seconds, usage.ru_maxrss, status};
}

Run Best(const std::vector<std::string>& args, const char* out)
{
    Run best = {1e9, 0, 0};
    for (int i = 0; i < kRuns; ++i) {
        Run r = RunChild(args, out);
        if (r.status != 0)
            return r;
        best.peakKiB = std::max(best.peakKiB, r.peakKiB);
        best.seconds = std::min(best.seconds, r.seconds);
    }
    return best;
}

// Concatenates the regular shared-library files (links skipped) up to 64 MB.
bool MakeInput(const std::string& path)
{
    DIR* dir = opendir(kLibraries);
    if (dir == nullptr)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (strstr(entry->d_name, ".so") != nullptr)
            names.push_back(std::string(kLibraries) + "/" + entry->d_name);
    closedir(dir);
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
        while (total < kInputSize && (got = fread(block.data(), 1, block.size(), in)) > 0) {
            got = std::min(got, kInputSize - total);
            fwrite(block.data(), 1, got, out);
            total += got;
        }
        fclose(in);
        if (total >= kInputSize)
            break;
    }
    fclose(out);
    return total == kInputSize;
}

std::string WinPath(const std::string& host)
{
    std::string win = "Z:" + host;
    std::replace(win.begin(), win.end(), '/', '\\');
    return win;
}

bool SameFiles(const std::string& a, const std::string& b)
{
    return RunChild({"cmp", "-s", a, b}, nullptr).status == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: expand_bench LSTPACK LZ_COPY [WORK_DIR]\n", stderr);
        return 2;
    }
    std::string work = argc > 3 ? argv[3] : "/tmp/lstinst-expand-bench";
    mkdir(work.c_str(), 0755);
    setenv("WINEPREFIX", (work + "/prefix").c_str(), 1);
    std::string original = work + "/LIBS.DLL";
    std::string packed = work + "/LIBS.DL_";
    std::string expanded = work + "/EXPANDED.DLL";

    if (!MakeInput(original)) {
        fprintf(stderr, "cannot gather 64 MB of shared libraries from %s\n", kLibraries);
        return 1;
    }
    if (RunChild({argv[1], "szdd", original, "-o", work}, nullptr).status != 0) {
        fputs("lstpack failed\n", stderr);
        return 1;
    }
    // Both must give the original bytes before their speed means anything.
    if (RunChild({argv[2], WinPath(packed), WinPath(expanded)}, "/dev/null").status != 0 ||
        !SameFiles(expanded, original)) {
        fputs("our LZ32 did not give the original bytes\n", stderr);
        return 1;
    }
    if (RunChild({"7z", "x", "-so", packed}, expanded.c_str()).status != 0 ||
        !SameFiles(expanded, original)) {
        fputs("7-Zip did not give the original bytes\n", stderr);
        return 1;
    }
    unlink(expanded.c_str());

    struct stat st;
    stat(packed.c_str(), &st);
    Run ours = Best({argv[2], WinPath(packed), "Z:\\dev\\null"}, "/dev/null");
    Run seven = Best({"7z", "x", "-so", packed}, "/dev/null");
    if (ours.status != 0 || seven.status != 0) {
        fputs("a benchmark run failed\n", stderr);
        return 1;
    }
    double mb = (double)kInputSize / 1e6;
    printf("SZDD file: %.1f MB expanding to %.1f MB (best of %d runs, output to /dev/null)\n",
           (double)st.st_size / 1e6, mb, kRuns);
    printf("  native LZ32   %7.1f MB/s   peak memory %6ld KiB\n", mb / ours.seconds, ours.peakKiB);
    printf("  7z x -so      %7.1f MB/s   peak memory %6ld KiB\n", mb / seven.seconds,
           seven.peakKiB);
    printf("  ratio native / 7-Zip: %.2f (goal: at least 2)\n", seven.seconds / ours.seconds);
    return 0;
}
