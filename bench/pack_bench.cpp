// Packing benchmark: `lstpack szdd` against Debian's mscompress on a 64 MiB
// file made from the system's shared libraries, and on the C library and
// the licence texts alone. Prints the speed (lstpack the best of a few runs,
// mscompress one run, it takes a minute), the peak memory of each, lstpack's
// peak memory on a 1 MiB part of the same input beside the 64 MiB one, the
// packed sizes, and the ratios. Every packed file is expanded by msexpand
// and compared with its original first.
// Usage: pack_bench LSTPACK [WORK_DIR]
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr size_t kInputSize = size_t(64) << 20;
constexpr size_t kSmallSize = size_t(1) << 20;
constexpr int kRuns = 3;

long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

struct Packed {
    Run run;
    long long size;
};

// Packs `name` from `dir` into `dir`/ours and `dir`/theirs with each tool,
// and checks that msexpand gives the original bytes back.
bool PackBoth(const std::string& lstpack, const std::string& dir, const std::string& name, int runs,
              Packed* ours, Packed* theirs)
{
    std::string original = dir + "/" + name;
    std::string oursDir = dir + "/ours";
    std::string theirsDir = dir + "/theirs";
    mkdir(oursDir.c_str(), 0755);
    mkdir(theirsDir.c_str(), 0755);
    ours->run = Best({lstpack, "szdd", original, "-o", oursDir}, nullptr, runs);
    std::string oursFile = oursDir + "/" + name.substr(0, name.size() - 1) + "_";
    std::string copy = theirsDir + "/" + name;
    if (ours->run.status != 0 || RunChild({"cp", original, copy}, nullptr).status != 0)
        return false;
    std::string theirsFile = copy + "_";
    unlink(theirsFile.c_str());  // mscompress refuses to replace it
    theirs->run = RunChild({"mscompress", name}, "/dev/null", theirsDir.c_str());
    std::string expanded = dir + "/expanded";
    for (const std::string& packed : {oursFile, theirsFile}) {
        if (RunChild({"sh", "-c", "msexpand < \"$0\" > \"$1\"", packed, expanded}, nullptr)
                    .status != 0 ||
            !SameFiles(expanded, original)) {
            fprintf(stderr, "msexpand did not give %s back from %s\n", original.c_str(),
                    packed.c_str());
            return false;
        }
    }
    ours->size = FileSize(oursFile);
    theirs->size = FileSize(theirsFile);
    return theirs->run.status == 0;
}

void PrintSizes(const char* what, const Packed& ours, const Packed& theirs)
{
    printf("  %-22s lstpack %10lld   mscompress %10lld   lstpack / mscompress %.4f\n", what,
           ours.size, theirs.size, (double)ours.size / (double)theirs.size);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fputs("usage: pack_bench LSTPACK [WORK_DIR]\n", stderr);
        return 2;
    }
    std::string lstpack = argv[1];
    std::string work = argc > 2 ? argv[2] : "/tmp/lstinst-pack-bench";
    std::string small = work + "/small";
    mkdir(work.c_str(), 0755);
    mkdir(small.c_str(), 0755);
    if (!MakeLibraryInput(work + "/LIBS.DLL", kInputSize) ||
        !MakeLibraryInput(small + "/LIBS.DLL", kSmallSize)) {
        fputs("cannot gather 64 MiB of shared libraries\n", stderr);
        return 1;
    }
    std::string texts = work + "/texts";
    mkdir(texts.c_str(), 0755);
    if (RunChild({"cp", "/usr/lib/x86_64-linux-gnu/libc.so.6", texts + "/LIBC.DLL"}, nullptr)
                .status != 0 ||
        RunChild({"sh", "-c", "cat /usr/share/common-licenses/* > \"$0\"", texts + "/LICENSES.TXT"},
                 nullptr)
                .status != 0) {
        fputs("cannot copy the C library and the licence texts\n", stderr);
        return 1;
    }

    Packed ours, theirs, smallOurs, smallTheirs, libcOurs, libcTheirs, textOurs, textTheirs;
    if (!PackBoth(lstpack, work, "LIBS.DLL", kRuns, &ours, &theirs) ||
        !PackBoth(lstpack, small, "LIBS.DLL", kRuns, &smallOurs, &smallTheirs) ||
        !PackBoth(lstpack, texts, "LIBC.DLL", kRuns, &libcOurs, &libcTheirs) ||
        !PackBoth(lstpack, texts, "LICENSES.TXT", kRuns, &textOurs, &textTheirs)) {
        fputs("a packing run failed\n", stderr);
        return 1;
    }

    double mb = (double)kInputSize / 1e6;
    printf("SZDD packing of 64 MiB of shared libraries (lstpack best of %d runs, mscompress one)\n",
           kRuns);
    printf("  lstpack szdd  %7.2f MB/s   peak memory %6ld KiB (on 1 MiB: %ld KiB)\n",
           mb / ours.run.seconds, ours.run.peakKiB, smallOurs.run.peakKiB);
    printf("  mscompress    %7.2f MB/s   peak memory %6ld KiB\n", mb / theirs.run.seconds,
           theirs.run.peakKiB);
    printf("  speed ratio lstpack / mscompress: %.1f (goal: at least 20)\n",
           theirs.run.seconds / ours.run.seconds);
    printf("  lstpack's peak memory: %.1f MiB (goal: at most 16 MiB)\n",
           (double)ours.run.peakKiB / 1024);
    printf("Packed sizes (goal: lstpack / mscompress at most 1)\n");
    PrintSizes("64 MiB of libraries", ours, theirs);
    PrintSizes("libc.so.6", libcOurs, libcTheirs);
    PrintSizes("licence texts", textOurs, textTheirs);
    return 0;
}
