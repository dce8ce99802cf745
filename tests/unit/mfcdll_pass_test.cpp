// The MFCDLL pass over plain source files, and its sweep of MFC*.DLL into
// the system directory by the version rule. The swept DLLs come from mkpe.
// Natively the system directory is the test prefix's own; under Wine it is
// the prefix's real one, so every name used here is unusual and removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/process_handles.h"
#include "listfile/mfcdll_pass.h"
#include "pe_image.h"
#include "test_boxes.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kSweptNames[] = {"MFCUTA.DLL", "MFCUTB.DLL", "MFCUTC.DLL"};

std::string Dll(const char* version)
{
    mkpe::DllOptions options;
    mkpe::ParseVersion(version, &options.fileVersion);
    std::vector<uint8_t> bytes = mkpe::BuildDll(options);
    return std::string(bytes.begin(), bytes.end());
}

class MfcDllPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hInstance = GetModuleHandleA(nullptr);
        CHAR systemDir[MAX_PATH] = {0};
        GetSystemDirectoryA(systemDir, MAX_PATH);
#ifdef _WIN32
        system_ = systemDir;
#else
        system_ = test_support::NativePrefix() / "drive_c/windows/system32";
#endif
        fs::create_directories(system_);
        RemoveSwept();
        dir_.MakeSubdir("SRC");
        dir_.MakeSubdir("DEST");
        dir_.Write("SRC/A.TXT", "a\r\n");
        dir_.Write("SRC/B.TXT", "b\r\n");
    }

    void TearDown() override
    {
        RemoveSwept();
    }

    void RemoveSwept()
    {
        std::error_code ignored;
        for (const char* name : kSweptNames)
            fs::remove_all(system_ / name, ignored);
    }

    int Run(const std::string& list)
    {
        dir_.Write("SETUP.LST", list);
        return ProcessMfcDllSection(dir_.Win("SETUP.LST").c_str(), dir_.Win("SRC").c_str(),
                                    dir_.Win("DEST").c_str());
    }

    std::string System(const char* name) const
    {
        return test_support::ReadHostText(system_ / name);
    }

    test_support::ScratchDir dir_;
    fs::path system_;
};

// Which lines the pass installs: everything below [MFCDLL], whatever headers
// follow, and nothing above it.
TEST_F(MfcDllPass, InstallsOnlyEntriesBelowItsHeader)
{
    struct Case {
        const char* what;
        const char* list;
        bool a, b;
    };
    const Case cases[] = {
        {"no [MFCDLL] header", "[Files]\nA.TXT 1 A.OUT\n", false, false},
        {"[Files] entries above", "[Files]\nA.TXT 1 A.OUT\n[MFCDLL]\nB.TXT 1 B.OUT\n", false, true},
        {"later headers do not end it",
         "[MFCDLL]\nA.TXT 1 A.OUT\n[Files]\n[Params]\nB.TXT 1 B.OUT\n", true, true},
        {"header in any case", "[mfcdll]\nA.TXT 1 A.OUT\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_.Host("DEST"));
        dir_.MakeSubdir("DEST");
        EXPECT_EQ(Run(c.list), 1);
        EXPECT_EQ(dir_.Exists("DEST/A.OUT"), c.a);
        EXPECT_EQ(dir_.Exists("DEST/B.OUT"), c.b);
    }
}

TEST_F(MfcDllPass, FailingEntryEndsThePassBeforeTheSweep)
{
    dir_.Write("DEST/MFCUTA.DLL", Dll("3.0"));
    EXPECT_EQ(Run("[MFCDLL]\nGONE.TXT 1 GONE.OUT\nA.TXT 1 A.OUT\n"), 0);
    EXPECT_FALSE(dir_.Exists("DEST/A.OUT"));
    EXPECT_FALSE(fs::exists(system_ / "MFCUTA.DLL"));
}

TEST_F(MfcDllPass, MissingListFileFailsWithoutSweep)
{
    dir_.Write("DEST/MFCUTA.DLL", Dll("3.0"));
    EXPECT_EQ(ProcessMfcDllSection(dir_.Win("NONE.LST").c_str(), dir_.Win("SRC").c_str(),
                                   dir_.Win("DEST").c_str()),
              0);
    EXPECT_FALSE(fs::exists(system_ / "MFCUTA.DLL"));
}

// The sweep offers every MFC*.DLL of the destination, listed or not; the
// version rule decides, and a copy that fails does not stop it.
TEST_F(MfcDllPass, SweepCopiesWinnersAndGoesOnPastAFailedCopy)
{
    dir_.Write("DEST/MFCUTA.DLL", Dll("1.0"));  // the installed "file" is a folder
    dir_.Write("DEST/MFCUTB.DLL", Dll("4.0"));  // newer than the installed 3.0
    dir_.Write("DEST/MFCUTC.DLL", Dll("2.0"));  // older than the installed 2.5
    dir_.Write("DEST/NOTMFC.DLL", Dll("9.0"));
    fs::create_directories(system_ / "MFCUTA.DLL");
    test_support::WriteHostFile(system_ / "MFCUTB.DLL", Dll("3.0"));
    test_support::WriteHostFile(system_ / "MFCUTC.DLL", Dll("2.5"));

    EXPECT_EQ(Run("[MFCDLL]\n"), 1);

    EXPECT_TRUE(fs::is_directory(system_ / "MFCUTA.DLL"));
    EXPECT_EQ(System("MFCUTB.DLL"), Dll("4.0"));
    EXPECT_EQ(System("MFCUTC.DLL"), Dll("2.5"));
    EXPECT_FALSE(fs::exists(system_ / "NOTMFC.DLL"));
    // The sweep copies; the destination keeps its files.
    EXPECT_TRUE(dir_.Exists("DEST/MFCUTB.DLL"));
    // Each copy went through a temporary file of the system directory, the
    // failed one too: none is left.
    for (const auto& entry : fs::directory_iterator(system_)) {
        std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.size() > 3 && lstrcmpiA(name.substr(0, 3).c_str(), "LST") == 0 &&
                     lstrcmpiA(name.substr(name.size() - 4).c_str(), ".tmp") == 0)
            << name;
    }
}

// A match whose path in the system directory would pass MAX_PATH - 1 is
// passed over: nothing lands there under a shortened name, and the other
// matches are still offered.
TEST_F(MfcDllPass, SweepPassesOverANameTooLongForTheSystemDirectory)
{
    CHAR systemDir[MAX_PATH] = {0};
    GetSystemDirectoryA(systemDir, MAX_PATH);
    // System directory, backslash and name make MAX_PATH characters.
    const std::string longName =
        "MFC" + std::string(MAX_PATH - lstrlenA(systemDir) - 8, 'L') + ".DLL";
    dir_.Write("DEST/" + longName, Dll("4.0"));
    dir_.Write("DEST/MFCUTA.DLL", Dll("4.0"));

    EXPECT_EQ(Run("[MFCDLL]\n"), 1);

    EXPECT_EQ(System("MFCUTA.DLL"), Dll("4.0"));
    for (const auto& entry : fs::directory_iterator(system_))
        EXPECT_NE(entry.path().filename().string().rfind("MFCLLL", 0), 0u) << entry.path();
}

}  // namespace
