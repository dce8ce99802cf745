// A small whole install (the run-time refresh, the MFCDLL pass and its sweep
// into the system directory, the Files pass), run once for every system call
// it makes with that call failing (the fault seam). After each: no crash, no
// temporary file left, every installed file the old copy or the new one
// whole, and a box for every [Files] entry that did not get its new copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fault_plan.h"
#include "listfile/files_pass.h"
#include "listfile/mfcdll_pass.h"
#include "messages/messages.h"
#include "messages/process_handles.h"
#include "messages/string_ids.h"
#include "scratch_dir.h"
#include "sysdll/runtime_refresh.h"
#include "test_boxes.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;
using test_support::Packed;
using test_support::ScratchDir;
using test_support::TemporaryFiles;

std::string Dll(const char* version)
{
    return test_support::DllWithVersion(version);
}

// A [Files] target or an installed DLL: the copy there before the run, and
// the one the run brings.
struct Installed {
    fs::path path;
    std::string before;
    std::string after;
    bool filesEntry;  // installed by the Files pass, which says when it fails
};

class FaultSweep : public testing::Test {
protected:
    FaultSweep()
    {
        g_hInstance = GetModuleHandleA(nullptr);
        system_ = test_support::NativePrefix() / "drive_c/windows/system32";
        fs::create_directories(system_);
        dir_.MakeSubdir("SRC");
        dir_.MakeSubdir("DEST");
        dir_.Write("SRC/SETUP.LST",
                   "[Files]\r\nA.TXT 1 A.TXT\r\nB.TX_ 1 B.TXT\r\n"
                   "[MFCDLL]\r\nMFCSWP.DLL 1 MFCSWP.DLL\r\n");
        dir_.Write("SRC/A.TXT", std::string(3000, 'a'));
        dir_.Write("SRC/B.TX_", Packed(std::string(5000, 'b') + "end of b"));
        dir_.Write("SRC/MFCSWP.DLL", Dll("2.0.0.0"));
        dir_.Write("SRC/MFC30.DL_", Packed(Dll("3.1.0.0")));
        files_ = {
            {dir_.Host("DEST/A.TXT"), "old a", std::string(3000, 'a'), true},
            {dir_.Host("DEST/B.TXT"), "old b", std::string(5000, 'b') + "end of b", true},
            {system_ / "MFCSWP.DLL", Dll("1.0.0.0"), Dll("2.0.0.0"), false},
            {system_ / "MFC30.DLL", Dll("3.0.0.0"), Dll("3.1.0.0"), false},
        };
    }
    ~FaultSweep() override
    {
        for (const char* name : {"MFCSWP.DLL", "MFC30.DLL"})
            fs::remove(system_ / name);
    }

    // Each run starts from the installed copies, nothing else in the
    // destination.
    void Prepare()
    {
        fs::remove_all(dir_.Host("DEST"));
        dir_.MakeSubdir("DEST");
        for (const std::string& name : TemporaryFiles(system_))
            fs::remove(system_ / name);
        for (const Installed& file : files_)
            test_support::WriteHostFile(file.path, file.before);
        test_support::TakeBoxLog();
    }

    // What WinMain does once it has its switches.
    void Run()
    {
        std::string src = dir_.Win("SRC");
        std::string dest = dir_.Win("DEST");
        std::string list = dir_.Win("SRC\\SETUP.LST");
        PrepareRuntime(src.c_str(), dest.c_str());
        if (!ProcessMfcDllSection(list.c_str(), src.c_str(), dest.c_str()))
            ShowErrorBox(IDS_MFC_COPY_FAILED);
        if (!ProcessFilesSection(list.c_str(), src.c_str(), dest.c_str()))
            ShowErrorBox(IDS_LIST_FAILED);
    }

    // A temporary file stays only when the failed call was the unlink that
    // would have removed it. A [Files] target that changed but is not the
    // new copy has a box; one left untouched without a box is a read error
    // in the list file, which ends the pass as its end does.
    void Check(const test_support::SweptCall& failed)
    {
        SCOPED_TRACE("call " + std::to_string(failed.n) + " (" + fault_seam::CallName(failed.call) +
                     ") failed");
        if (failed.call != fault_seam::kUnlink) {
            EXPECT_EQ(TemporaryFiles(dir_.Host("DEST")), std::vector<std::string>());
            EXPECT_EQ(TemporaryFiles(system_), std::vector<std::string>());
        }
        bool changedNotNew = false;
        bool untouched = false;
        for (const Installed& file : files_) {
            std::string now = test_support::ReadHostText(file.path);
            bool whole = now == file.before || now == file.after;
            if (file.filesEntry) {
                changedNotNew |= now != file.after && now != file.before;
                untouched |= now == file.before;
            }
            EXPECT_TRUE(whole) << file.path << " holds " << now.size() << " bytes";
        }
        bool boxShown = !test_support::TakeBoxLog().empty();
        if (changedNotNew) {
            EXPECT_TRUE(boxShown) << "a [Files] target was changed without a box";
        }
        if (untouched && !boxShown) {
            EXPECT_EQ(failed.call, fault_seam::kRead) << "a [Files] entry was left without a box";
        }
    }

    ScratchDir dir_;
    fs::path system_;
    std::vector<Installed> files_;
};

TEST_F(FaultSweep, EachFailedCallLeavesOldOrNewFilesAndNoTemporaryFile)
{
    // The clean run installs everything.
    Prepare();
    Run();
    for (const Installed& file : files_)
        EXPECT_EQ(test_support::ReadHostText(file.path), file.after) << file.path;
    EXPECT_EQ(test_support::TakeBoxLog(), std::vector<std::string>());

    unsigned long calls =
        test_support::SweepEachCall([&] { Prepare(); }, [&] { Run(); },
                                    [&](const test_support::SweptCall& failed) { Check(failed); });
    EXPECT_GT(calls, 50u);
    std::printf("swept %lu calls\n", calls);
}

// The same on Windows 95 and 98, where MoveFileExA answers
// ERROR_CALL_NOT_IMPLEMENTED and a replacement is a delete and then a
// rename aside, a rename and a delete: a rename that fails puts the old
// file back, so no file is lost and none is left in part.
TEST_F(FaultSweep, WithoutMoveFileExEachFailedCallLosesNoFile)
{
    auto run = [&] {
        fault_seam::SetMoveFileExMissing(true);
        Run();
    };
    Prepare();
    test_support::SeamGuard guard;
    run();
    for (const Installed& file : files_)
        EXPECT_EQ(test_support::ReadHostText(file.path), file.after) << file.path;
    EXPECT_EQ(test_support::TakeBoxLog(), std::vector<std::string>());

    unsigned long calls = test_support::SweepEachCall(
        [&] { Prepare(); }, run, [&](const test_support::SweptCall& failed) { Check(failed); });
    EXPECT_GT(calls, 50u);
}

}  // namespace
