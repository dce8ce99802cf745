// What the benchmarks share: running a tool as a child process with its
// wall time and peak memory, and an input made of the system's libraries.
#ifndef LSTINST_BENCH_SUPPORT_H
#define LSTINST_BENCH_SUPPORT_H

#include <stddef.h>

#include <string>
#include <vector>

struct Run {
    double seconds;
    long peakKiB;
    int status;
};

// Runs args with standard output sent to `out` (or inherited) and standard
// error to /dev/null, in `dir` when given; measures wall time and the child's
// peak resident memory.
Run RunChild(const std::vector<std::string>& args, const char* out, const char* dir = nullptr);

// The fastest of `runs` runs and the largest peak memory among them; the
// first failure ends it.
Run Best(const std::vector<std::string>& args, const char* out, int runs,
         const char* dir = nullptr);

// Concatenates the system's regular shared-library files (links skipped),
// in name order, into `path` up to `size` bytes.
bool MakeLibraryInput(const std::string& path, size_t size);

bool SameFiles(const std::string& a, const std::string& b);

#endif
