// What the fuzz targets share: a folder on the tests' private drive M:, so
// that readers which take a Win32 path (CreateFileA, the version library)
// read the fuzzer's bytes from a real file, and FUZZ_CHECK.
#ifndef LSTINST_TESTS_FUZZ_TARGET_H
#define LSTINST_TESTS_FUZZ_TARGET_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "scratch_dir.h"

namespace fuzz {

// The target's folder, made at the first call (from LLVMFuzzerInitialize).
// Boxes are not logged: the log would grow with every input.
inline const test_support::ScratchDir& Drive()
{
    static const bool unlogged = (unsetenv("LSTINST_BOXLOG"), true);
    static const test_support::ScratchDir drive("FUZZ");
    (void)unlogged;
    return drive;
}

// Writes one input to `name` in Drive(), replacing what was there.
inline void WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    if (!test_support::WriteHostFile(Drive().Host(name), test_support::Bytes(data, data + size))) {
        perror(Drive().Host(name).c_str());
        abort();
    }
}

[[noreturn]] inline void PropertyFailed(const char* what, const char* file, int line)
{
    fprintf(stderr, "\nFUZZ PROPERTY FAILED at %s:%d: %s\n", file, line, what);
    abort();
}

}  // namespace fuzz

// Stops the run with `what` when a property of a reader does not hold, so
// that libFuzzer saves the input.
#define FUZZ_CHECK(condition, what) \
    ((condition) ? (void)0 : fuzz::PropertyFailed(what, __FILE__, __LINE__))

#endif
