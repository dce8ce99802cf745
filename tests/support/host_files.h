// Files as the tests see them from the host, beside the platform under test:
// the tests write their inputs and read back results through the host, so
// that only the code under test goes through the Win32 calls.
#ifndef LSTINST_TEST_HOST_FILES_H
#define LSTINST_TEST_HOST_FILES_H

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Whole-file reads and writes; a missing file reads as empty. A write
// replaces what was there and returns false when the file cannot be written.
Bytes ReadHostFile(const fs::path& path);
std::string ReadHostText(const fs::path& path);
bool WriteHostFile(const fs::path& path, const Bytes& data);
bool WriteHostFile(const fs::path& path, const std::string& text);

bool HostFileExists(const fs::path& path);

// The names in a host folder, sorted.
std::vector<std::string> HostFolderNames(const fs::path& path);

// `path` with every / turned into a backslash.
std::string Backslashed(std::string path);

// The Windows path of a Linux path, such as a file of the build tree: drive
// Z: is the host's root under Wine and in the native layer's prefix.
std::string ZDrivePath(const std::string& linuxPath);

// Sets an environment variable so that libraries the test loads see it too.
void SetTestEnvironment(const char* name, const char* value);

}  // namespace test_support

#endif
