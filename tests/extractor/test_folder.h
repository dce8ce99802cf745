// Scratch folders for the extractor tests, named both ways: by a Win32 path
// for the calls under test and by a host path for the test's own checks.
// Natively the Win32 side is drive M:, which a private Wine-style prefix maps
// onto a temporary folder; on Windows (under Wine) both are the same path in
// the temporary directory.
#ifndef LSTINST_TESTS_EXTRACTOR_TEST_FOLDER_H
#define LSTINST_TESTS_EXTRACTOR_TEST_FOLDER_H

#include <string>
#include <vector>

class TestFolder {
public:
    // A new, empty folder named after `name` (say, the running test's name).
    explicit TestFolder(const std::string& name);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // `relative` uses / on both sides; Win() turns it into backslashes.
    std::string Win(const std::string& relative = "") const;
    std::string Host(const std::string& relative = "") const;
    void MakeDir(const std::string& relative) const;

private:
    std::string name_;
};

using Bytes = std::vector<unsigned char>;

Bytes ReadHostFile(const std::string& hostPath);
void WriteHostFile(const std::string& hostPath, const Bytes& data);
bool HostFileExists(const std::string& hostPath);
// The file names in a host folder, sorted.
std::vector<std::string> HostFolderNames(const std::string& hostPath);

// The Win32 path of a file of the build tree, given by its host path.
std::string BuildTreeWinPath(const std::string& hostPath);

// Sets an environment variable so that libraries the test loads see it too.
void SetTestEnvironment(const char* name, const char* value);

// The message boxes shown since the last call, as the native layer logs them
// (one JSON line each). The Windows build keeps no such log:
// BoxLogAvailable() is false there and TakeBoxLog() gives nothing.
bool BoxLogAvailable();
std::vector<std::string> TakeBoxLog();

#endif
