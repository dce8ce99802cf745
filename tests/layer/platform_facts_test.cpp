// Answers of the platform that hold on Windows and under Wine alike, each
// one row: what the call gives, spelled out, against what Windows gives.
#include <filesystem>
#include <functional>

#include "layer_test_support.h"
#include "pe_image.h"

namespace {

using layer_test::FindNames;
using layer_test::ScratchDir;

const char kLibraryName[] = "LSTFACTS.DLL";  // a name no system has

std::string SystemPath(const char* name)
{
    CHAR system[MAX_PATH];
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system, length) + "\\" + name;
}

// The file version's major.minor read through the version library, or what
// failed, with the last error.
std::string VersionOf(const char* path)
{
    DWORD handle = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return "size 0, error " + std::to_string(GetLastError());
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(path, handle, size, &block[0]))
        return "no copy, error " + std::to_string(GetLastError());
    VS_FIXEDFILEINFO* record = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(&block[0], "\\", (LPVOID*)&record, &length) || length == 0)
        return "no record";
    return std::to_string(HIWORD(record->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(record->dwFileVersionMS));
}

// VerQueryValueA with no sub-block at all, against its answer for "\".
std::string NullSubBlock(const std::string& dllPath)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &handle);
    std::string block(size, '\0');
    if (size == 0 || !GetFileVersionInfoA(dllPath.c_str(), handle, size, &block[0]))
        return "no version resource";
    LPVOID root = nullptr;
    LPVOID none = nullptr;
    UINT rootLength = 0;
    UINT noneLength = 0;
    BOOL rootFound = VerQueryValueA(&block[0], "\\", &root, &rootLength);
    BOOL noneFound = VerQueryValueA(&block[0], nullptr, &none, &noneLength);
    if (!noneFound)
        return "FALSE";
    return rootFound && none == root && noneLength == rootLength ? "TRUE, as for \\"
                                                                 : "TRUE, but not the root";
}

std::string DotEntries(const std::string& pattern)
{
    std::set<std::string> names = FindNames(pattern);
    std::string dots;
    for (const char* dot : {".", ".."})
        if (names.count(dot))
            dots += std::string(dots.empty() ? "" : " and ") + "\"" + dot + "\"";
    return dots.empty() ? "no dot entries" : dots;
}

class PlatformFacts : public testing::Test {
protected:
    PlatformFacts()
    {
        mkpe::DllOptions options;
        mkpe::ParseVersion("3.1.0.5", &options.fileVersion);
        options.productVersion = options.fileVersion;
        std::vector<uint8_t> image = mkpe::BuildDll(options);
        dir_.Write(kLibraryName, std::string(image.begin(), image.end()));
        dir_.MakeSubdir("SUB");
        previous_ = std::filesystem::current_path();
    }
    ~PlatformFacts() override
    {
        std::filesystem::current_path(previous_);
        SetFileAttributesA(SystemPath(kLibraryName).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(SystemPath(kLibraryName).c_str());
    }

    ScratchDir dir_;
    std::filesystem::path previous_;
};

TEST_F(PlatformFacts, AnswersAsWindowsDoes)
{
    struct Fact {
        const char* about;
        std::function<std::string()> observe;
        std::string windows;
    } facts[] = {
        // The version library looks for a bare name where LoadLibraryA would.
        {"bare name of a library in the system directory",
         [&] {
             std::string placed = SystemPath(kLibraryName);
             if (!CopyFileA(dir_.Win(kLibraryName).c_str(), placed.c_str(), FALSE))
                 return "cannot place it, error " + std::to_string(GetLastError());
             std::filesystem::current_path(dir_.Host("SUB"));
             std::string version = VersionOf(kLibraryName);
             DeleteFileA(placed.c_str());
             return version;
         },
         "3.1"},
        {"bare name of a library in the current directory",
         [&] {
             std::filesystem::current_path(dir_.Host());
             return VersionOf(kLibraryName);
         },
         "3.1"},
        {"bare name of a library that is nowhere",
         [&] {
             std::filesystem::current_path(dir_.Host("SUB"));
             return VersionOf(kLibraryName);
         },
         "size 0, error 2"},
        {"VerQueryValueA with a null sub-block",
         [&] { return NullSubBlock(dir_.Win(kLibraryName)); }, "TRUE, as for \\"},
        {"FindFirstFileA at a drive's root", [] { return DotEntries("C:\\*"); }, "no dot entries"},
        {"FindFirstFileA below a drive's root", [&] { return DotEntries(dir_.Win("*")); },
         "\".\" and \"..\""},
    };
    for (const Fact& fact : facts)
        EXPECT_EQ(fact.observe(), fact.windows) << fact.about;
}

}  // namespace
