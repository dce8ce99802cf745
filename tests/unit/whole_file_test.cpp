// Every file ExpandFile installs is whole: expanded into a temporary file
// beside the target and renamed over it. After any failure the target is as
// it was and no temporary file is left. Natively the fault seam makes every
// call of an expansion fail in turn, and MoveFileExA answer as on Windows 95.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "expand/expand_file.h"
#include "messages/process_handles.h"
#include "paths/whole_file.h"
#include "scratch_dir.h"
#include "sysdll/replace_installed.h"
#include "test_boxes.h"
#ifndef _WIN32
#include "fault_plan.h"
#endif

namespace {

namespace fs = std::filesystem;

const std::string kOld = "installed before the run\r\n";
const std::string kNew = "the medium's copy\r\n";
const std::string kSignature = std::string("SZDD\x88\xF0\x27\x33", 8);

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hInstance = GetModuleHandleA(nullptr);
        dir_.MakeSubdir("SRC");
        dir_.MakeSubdir("DEST");
        dir_.Write("SRC/A.TXT", kNew);
        dir_.Write("DEST/A.TXT", kOld);
        test_support::TakeBoxLog();
    }

    int Expand(const char* source = "A.TXT", const char* target = "A.TXT")
    {
        return ExpandFile(NULL, dir_.Win("SRC").c_str(), dir_.Win("DEST").c_str(), source, target);
    }

    // The names in DEST, sorted: a temporary file left behind shows here.
    std::vector<std::string> DestNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Host("DEST")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void ExpectBox(const char* text)
    {
        if (!test_support::BoxLogAvailable())
            return;
        std::vector<std::string> boxes = test_support::TakeBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(text), std::string::npos) << boxes[0];
    }

    test_support::ScratchDir dir_;
};

TEST_F(WholeFile, ReplacesAnInstalledCopy)
{
    EXPECT_EQ(Expand(), 1);
    EXPECT_EQ(dir_.Read("DEST/A.TXT"), kNew);
    EXPECT_EQ(DestNames(), std::vector<std::string>{"A.TXT"});
}

// A damaged source gives the format box and leaves the installed copy.
TEST_F(WholeFile, DamagedSourceKeepsTheInstalledCopy)
{
    const std::string damaged[] = {
        kSignature + "A",                                                  // header cut short
        kSignature + "Bx" + std::string("\x10\0\0\0", 4),                  // another mode
        kSignature + "Ax" + std::string("\x00\x10\0\0", 4) + "\xffshort",  // data cut short
    };
    for (const std::string& source : damaged) {
        dir_.Write("SRC/A.TX_", source);
        EXPECT_EQ(Expand("A.TX_", "A.TXT"), 0);
        ExpectBox("Unrecognizable source file format.");
        EXPECT_EQ(dir_.Read("DEST/A.TXT"), kOld);
        EXPECT_EQ(DestNames(), std::vector<std::string>{"A.TXT"});
    }
}

// What no rename may replace: "Invalid destination file handle.", kept.
TEST_F(WholeFile, ReadOnlyTargetOrFolderIsRefused)
{
    dir_.SetReadOnly("DEST/A.TXT", true);
    EXPECT_EQ(Expand(), 0);
    ExpectBox("Invalid destination file handle.");
    EXPECT_EQ(dir_.Read("DEST/A.TXT"), kOld);
    dir_.SetReadOnly("DEST/A.TXT", false);

    dir_.MakeSubdir("DEST/B.TXT");
    EXPECT_EQ(Expand("A.TXT", "B.TXT"), 0);
    ExpectBox("Invalid destination file handle.");
    EXPECT_TRUE(fs::is_directory(dir_.Host("DEST/B.TXT")));
    EXPECT_EQ(DestNames(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// The source folder as the destination: each file is its own source.
TEST_F(WholeFile, SourceFolderAsDestinationKeepsTheSource)
{
    EXPECT_EQ(ExpandFile(NULL, dir_.Win("SRC").c_str(), dir_.Win("SRC").c_str(), "A.TXT", "A.TXT"),
              1);
    EXPECT_EQ(dir_.Read("SRC/A.TXT"), kNew);
}

// A path that no MAX_PATH buffer holds gets no temporary file, and its
// folder none either.
TEST_F(WholeFile, NoTemporaryFileBesideAPathTooLong)
{
    CHAR temp[MAX_PATH];
    const std::string tooLong = dir_.Win("DEST") + "\\" + std::string(MAX_PATH, 'P');
    EXPECT_EQ(MakeTempFileBeside(tooLong.c_str(), temp), 0);
    EXPECT_EQ(DestNames(), std::vector<std::string>{"A.TXT"});
}

TEST_F(WholeFile, TargetInASubfolderGetsItsTemporaryFileThere)
{
    dir_.MakeSubdir("DEST/SUB");
    dir_.Write("DEST/SUB/A.TXT", kOld);
    EXPECT_EQ(Expand("A.TXT", "SUB\\A.TXT"), 1);
    EXPECT_EQ(dir_.Read("DEST/SUB/A.TXT"), kNew);
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir_.Host("DEST/SUB")), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// Windows 95 and 98: MoveFileExA answers ERROR_CALL_NOT_IMPLEMENTED; the
// target is renamed aside, the temporary file renamed after it and the old
// file deleted.
TEST_F(WholeFile, WithoutMoveFileExTheTargetIsRenamedAsideThenReplaced)
{
    test_support::SeamGuard guard;
    fault_seam::SetMoveFileExMissing(true);
    EXPECT_EQ(Expand(), 1);
    EXPECT_EQ(dir_.Read("DEST/A.TXT"), kNew);
    EXPECT_EQ(Expand("A.TXT", "NEW.TXT"), 1);  // nothing to delete
    EXPECT_EQ(dir_.Read("DEST/NEW.TXT"), kNew);
    EXPECT_EQ(DestNames(), (std::vector<std::string>{"A.TXT", "NEW.TXT"}));

    // A target that cannot be deleted stays, and the entry fails.
    dir_.Write("DEST/A.TXT", kOld);
    dir_.SetReadOnly("DEST/A.TXT", true);
    CHAR temp[MAX_PATH];
    ASSERT_TRUE(MakeTempFileBeside(dir_.Win("DEST/A.TXT").c_str(), temp));
    EXPECT_EQ(PutFileInPlace(temp, dir_.Win("DEST/A.TXT").c_str(), 0), 0);
    EXPECT_EQ(dir_.Read("DEST/A.TXT"), kOld);
    DeleteFileA(temp);
    dir_.SetReadOnly("DEST/A.TXT", false);
}

// A rename that fails puts the old file back: the first (target aside) and
// the second (new file into place) alike.
TEST_F(WholeFile, WithoutMoveFileExAFailedRenameKeepsTheOldFile)
{
    for (unsigned long failing : {1ul, 2ul}) {
        SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
        test_support::SeamGuard guard;
        fault_seam::SetMoveFileExMissing(true);
        dir_.Write("DEST/A.TXT", kOld);
        CHAR temp[MAX_PATH];
        ASSERT_TRUE(MakeTempFileBeside(dir_.Win("DEST/A.TXT").c_str(), temp));
        fault_seam::FailNth(fault_seam::kRename, failing, EIO);
        EXPECT_EQ(PutFileInPlace(temp, dir_.Win("DEST/A.TXT").c_str(), 0), 0);
        EXPECT_EQ(dir_.Read("DEST/A.TXT"), kOld);
        EXPECT_TRUE(DeleteFileA(temp));
        EXPECT_EQ(DestNames(), std::vector<std::string>{"A.TXT"});
    }
}

TEST_F(WholeFile, WithoutMoveFileExASystemDllIsReplacedToo)
{
    test_support::SeamGuard guard;
    fault_seam::SetMoveFileExMissing(true);
    dir_.Write("DEST/MFCUT.DLL", kOld);
    EXPECT_EQ(
        ReplaceInstalledFile(dir_.Win("SRC/A.TXT").c_str(), dir_.Win("DEST/MFCUT.DLL").c_str()), 1);
    EXPECT_EQ(dir_.Read("DEST/MFCUT.DLL"), kNew);
    EXPECT_EQ(DestNames(), (std::vector<std::string>{"A.TXT", "MFCUT.DLL"}));
}

// A system DLL is on disk before the run goes on: its replacement is
// written through (the file and its folder flushed); an entry of the passes
// is not flushed, for speed.
TEST_F(WholeFile, SystemDllIsFlushedAndEntriesAreNot)
{
    test_support::SeamGuard guard;
    dir_.Write("DEST/MFCUT.DLL", kOld);
    fault_seam::Reset();
    EXPECT_EQ(
        ReplaceInstalledFile(dir_.Win("SRC/A.TXT").c_str(), dir_.Win("DEST/MFCUT.DLL").c_str()), 1);
    EXPECT_GE(fault_seam::CallsMade(fault_seam::kFsync), 2u);
    fault_seam::Reset();
    EXPECT_EQ(Expand(), 1);
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFsync), 0u);
}

// Each call of an expansion over an installed copy fails in turn: the
// target is then the old copy (the entry failed) or the new one, never part
// of one, and no temporary file is left unless removing it was what failed.
TEST_F(WholeFile, EveryFailedCallLeavesTheOldCopyOrTheNew)
{
    std::string big(300000, 'n');
    dir_.Write("SRC/BIG.BIN", big);
    int result = 0;
    unsigned long calls = test_support::SweepEachCall(
        [&] {
            for (const std::string& name : DestNames())
                fs::remove(dir_.Host("DEST/" + name));
            dir_.Write("DEST/BIG.BIN", kOld);
        },
        [&] { result = Expand("BIG.BIN", "BIG.BIN"); },
        [&](const test_support::SweptCall& swept) {
            std::string now = dir_.Read("DEST/BIG.BIN");
            SCOPED_TRACE(std::string("call ") + std::to_string(swept.n) + " (" +
                         fault_seam::CallName(swept.call) + ")");
            EXPECT_TRUE(now == kOld || now == big);
            if (result == 0) {
                EXPECT_EQ(now, kOld);
            }
            if (swept.call != fault_seam::kUnlink) {
                EXPECT_EQ(DestNames(), std::vector<std::string>{"BIG.BIN"});
            }
        });
    EXPECT_GT(calls, 5u);
    test_support::TakeBoxLog();
}
#endif

}  // namespace
