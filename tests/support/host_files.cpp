/*
 * Reads and writes whole files with the C++ streams, in binary mode so that bytes and text alike
 * pass through unchanged. Both write overloads end in one helper that takes a pointer and a size.
 * The path helpers only rework text and never touch the disk.
 */
#include "host_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace test_support {

Bytes ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that did not open is at its end at once, so the result is empty rather than an
    // error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadHostText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static bool WriteHostBytes(const fs::path& path, const char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, (std::streamsize)size);
    // Closing flushes what is still buffered, so an error that shows only then is seen by the test
    // below.
    out.close();
    return !out.fail();
}

bool WriteHostFile(const fs::path& path, const Bytes& data)
{
    return WriteHostBytes(path, reinterpret_cast<const char*>(data.data()), data.size());
}

bool WriteHostFile(const fs::path& path, const std::string& text)
{
    return WriteHostBytes(path, text.data(), text.size());
}

bool HostFileExists(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

std::vector<std::string> HostFolderNames(const fs::path& path)
{
    std::vector<std::string> names;
    // This form throws when the folder cannot be opened; the order of entries is unspecified,
    // hence the sort.
    for (const auto& entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string ZDrivePath(const std::string& linuxPath)
{
    // "/tmp/a" becomes "Z:\tmp\a".
    return "Z:" + Backslashed(linuxPath);
}

void SetTestEnvironment(const char* name, const char* value)
{
#ifdef _WIN32
    // Through the C runtime, whose copy of the environment getenv reads.
    _putenv((std::string(name) + "=" + value).c_str());
#else
    setenv(name, value, 1);
#endif
}

}  // namespace test_support
