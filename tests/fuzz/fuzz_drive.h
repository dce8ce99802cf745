// A private drive for the fuzz targets: drive M: of a Wine-style prefix in a
// temporary folder, so that readers which take a Win32 path (CreateFileA,
// the version library) read the fuzzer's bytes from a real file.
#ifndef LSTINST_TESTS_FUZZ_DRIVE_H
#define LSTINST_TESTS_FUZZ_DRIVE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace fuzz {

// Creates the prefix and points WINEPREFIX at it. Call from
// LLVMFuzzerInitialize, before the layer's first call reads WINEPREFIX.
void SetUpDrive();

// Host path of `relative` (forward slashes) on drive M:.
std::string DriveHost(const std::string& relative);

// Win32 path of `relative` (backslashes) on drive M:.
std::string DriveWin(const std::string& relative);

// Writes `size` bytes to `relative` on drive M:, replacing what was there.
void WriteDriveFile(const std::string& relative, const uint8_t* data, size_t size);

}  // namespace fuzz

// Stops the run with `what` when a property of a reader does not hold, so
// that libFuzzer saves the input.
#define FUZZ_CHECK(condition, what) \
    ((condition) ? (void)0 : fuzz::PropertyFailed(what, __FILE__, __LINE__))

namespace fuzz {
[[noreturn]] void PropertyFailed(const char* what, const char* file, int line);
}

#endif
