// Expansion benchmark: three 64 MiB SZDD files, made from the system's shared
// libraries, from text (the licence texts, repeated) and from random bytes,
// each expanded by our LZ32 (lz_copy) and by 7-Zip (`7z x -so`) as a child
// process writing a new file. The two run in pairs, one right after the
// other, so that a load on the machine weighs on both alike; the ratio is the
// median of the pairs' ratios. Prints each one's median speed in MB/s, its
// peak memory, and the ratio.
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
constexpr int kPairs = 7;

std::string WinPath(const std::string& host)
{
    std::string win = "Z:" + host;
    std::replace(win.begin(), win.end(), '/', '\\');
    return win;
}

// `size` bytes of the licence texts, repeated.
bool MakeTextInput(const std::string& path, size_t size)
{
    std::string command = "while cat /usr/share/common-licenses/*; do :; done | head -c " +
                          std::to_string(size) + " > \"$0\"";
    return RunChild({"sh", "-c", command, path}, nullptr).status == 0;
}

// `size` bytes that do not compress (xorshift, the same every run).
bool MakeRandomInput(const std::string& path, size_t size)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<uint64_t> block(1 << 17);
    for (size_t done = 0; done < size; done += block.size() * 8) {
        for (uint64_t& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        fwrite(block.data(), 8, std::min(block.size(), (size - done) / 8), out);
    }
    return fclose(out) == 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Input {
    const char* title;
    const char* name;  // ends in a letter that the packed name replaces by _
    bool (*make)(const std::string& path, size_t size);
};

// Packs, checks that both give the original bytes, then times the pairs.
// False when something failed (said on standard error).
bool MeasureOne(const Input& input, const char* lstpack, const char* lzCopy,
                const std::string& work)
{
    std::string original = work + "/" + input.name;
    std::string packed = original.substr(0, original.size() - 1) + "_";
    std::string expanded = work + "/EXPANDED.BIN";
    if (!input.make(original, kInputSize) ||
        RunChild({lstpack, "szdd", original, "-o", work}, nullptr).status != 0) {
        fprintf(stderr, "%s: the input could not be made and packed\n", input.title);
        return false;
    }
    // Both must give the original bytes before their speed means anything.
    unlink(expanded.c_str());
    if (RunChild({lzCopy, WinPath(packed), WinPath(expanded)}, "/dev/null").status != 0 ||
        !SameFiles(expanded, original)) {
        fprintf(stderr, "%s: our LZ32 did not give the original bytes\n", input.title);
        return false;
    }
    if (RunChild({"7z", "x", "-so", packed}, expanded.c_str()).status != 0 ||
        !SameFiles(expanded, original)) {
        fprintf(stderr, "%s: 7-Zip did not give the original bytes\n", input.title);
        return false;
    }
    std::vector<double> oursTimes, sevenTimes, ratios;
    long oursPeak = 0, sevenPeak = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        unlink(expanded.c_str());
        Run ours = RunChild({lzCopy, WinPath(packed), WinPath(expanded)}, "/dev/null");
        unlink(expanded.c_str());
        Run seven = RunChild({"7z", "x", "-so", packed}, expanded.c_str());
        if (ours.status != 0 || seven.status != 0) {
            fprintf(stderr, "%s: a benchmark run failed\n", input.title);
            return false;
        }
        oursTimes.push_back(ours.seconds);
        sevenTimes.push_back(seven.seconds);
        ratios.push_back(seven.seconds / ours.seconds);
        oursPeak = std::max(oursPeak, ours.peakKiB);
        sevenPeak = std::max(sevenPeak, seven.peakKiB);
    }
    unlink(expanded.c_str());
    struct stat st;
    stat(packed.c_str(), &st);
    double mb = (double)kInputSize / 1e6;
    double ratio = Median(ratios);
    printf("%s: %.1f MB packed, expanding to %.1f MB (medians of %d pairs, a new file each)\n",
           input.title, (double)st.st_size / 1e6, mb, kPairs);
    printf("  native LZ32   %7.1f MB/s   peak memory %6ld KiB\n", mb / Median(oursTimes), oursPeak);
    printf("  7z x -so      %7.1f MB/s   peak memory %6ld KiB\n", mb / Median(sevenTimes),
           sevenPeak);
    printf("  ratio native / 7-Zip: %.2f (goal: at least 5: %s)\n", ratio,
           ratio >= 5 ? "met" : "MISSED");
    fflush(stdout);
    unlink(original.c_str());
    unlink(packed.c_str());
    return true;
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
    const Input inputs[] = {
        {"64 MiB of shared libraries", "LIBS.DLL", MakeLibraryInput},
        {"64 MiB of text", "TEXT.TXT", MakeTextInput},
        {"64 MiB of random bytes", "RANDOM.BIN", MakeRandomInput},
    };
    bool ok = true;
    for (const Input& input : inputs)
        ok = MeasureOne(input, argv[1], argv[2], work) && ok;
    return ok ? 0 : 1;
}
