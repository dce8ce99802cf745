// What the native layer refuses (native build only): anything that is not a
// regular file, with the errors the Windows build gets under Wine
// (docs/behaviour.md); and what MoveFileExA does beside the rename.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "fault_plan.h"
#include "layer_test_support.h"

namespace {

using layer_test::File;
using layer_test::ScratchDir;

// Anything but a regular file, links followed, is refused without waiting.
TEST(FileGuard, OnlyRegularFilesAreOpened)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.Host("FIFO").c_str(), 0666), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.Host("ZERO.LNK").c_str()), 0);
    for (const char* name : {"FIFO", "ZERO.LNK"}) {
        std::string path = dir.Win(name);
        File file(path, GENERIC_READ, OPEN_EXISTING);
        EXPECT_FALSE(file.ok()) << name;
        EXPECT_EQ(file.error(), (DWORD)ERROR_ACCESS_DENIED) << name;

        OFSTRUCT record = {};
        EXPECT_EQ(LZOpenFileA((LPSTR)path.c_str(), &record, OF_READ | OF_PROMPT),
                  LZERROR_BADINHANDLE)
            << name;
        EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND) << name;

        EXPECT_FALSE(CopyFileA(path.c_str(), dir.Win("COPY.OUT").c_str(), FALSE)) << name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << name;
        EXPECT_FALSE(dir.Exists("COPY.OUT")) << name;

        EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr) << name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND) << name;

        DWORD handle;
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u) << name;
    }
}

// MOVEFILE_WRITE_THROUGH flushes the file and its folder; a plain rename
// flushes nothing.
TEST(FileGuard, WriteThroughFlushesFileAndFolder)
{
    ScratchDir dir;
    dir.Write("A.TMP", "a");
    dir.Write("B.TMP", "b");
    test_support::SeamGuard guard;
    ASSERT_TRUE(MoveFileExA(dir.Win("A.TMP").c_str(), dir.Win("A.DLL").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFsync), 2u);
    fault_seam::Reset();
    ASSERT_TRUE(
        MoveFileExA(dir.Win("B.TMP").c_str(), dir.Win("B.DLL").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFsync), 0u);
    // A flush that fails is reported.
    dir.Write("C.TMP", "c");
    fault_seam::FailNth(fault_seam::kFsync, 1, EIO);
    EXPECT_FALSE(
        MoveFileExA(dir.Win("C.TMP").c_str(), dir.Win("C.DLL").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_READY);
}

// MoveFileExA updates the folder index itself: with the change notices
// lost (every read of them failing), the new name is found and the old one
// is gone.
TEST(FileGuard, MoveFileExUpdatesTheFolderIndex)
{
    ScratchDir dir;
    dir.Write("OLD.TXT", "a");
    ASSERT_NE(GetFileAttributesA(dir.Win("OLD.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileExA(dir.Win("OLD.TXT").c_str(), dir.Win("NEW.TXT").c_str(), 0));
    test_support::SeamGuard guard;
    fault_seam::FailFrom(fault_seam::kRead, 1, EIO);
    EXPECT_NE(GetFileAttributesA(dir.Win("NEW.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(dir.Win("OLD.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
