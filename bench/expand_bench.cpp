// Expansion benchmark: a 64 MB SZDD file made from the system's shared
// libraries, expanded by our LZ32 (lz_copy) and by 7-Zip (`7z x -so`), each
// run as a child process writing to /dev/null. Prints the best of a few
// runs as MB/s, the peak memory of each, and the ratio.
// Usage: expand_bench LSTPACK LZ_COPY [WORK_DIR]
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr size_t kInputSize = size_t(64) << 20;
constexpr int kRuns = 5;

std::string WinPath(const std::string& host)
{
    std::string win = "Z:" + host;
    std::replace(win.begin(), win.end(), '/', '\\');
    return win;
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

    if (!MakeLibraryInput(original, kInputSize)) {
        fprintf(stderr, "cannot gather 64 MB of shared libraries\n");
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
    Run ours = Best({argv[2], WinPath(packed), "Z:\\dev\\null"}, "/dev/null", kRuns);
    Run seven = Best({"7z", "x", "-so", packed}, "/dev/null", kRuns);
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
