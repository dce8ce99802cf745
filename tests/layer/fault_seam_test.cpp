// The fault seam (native build only): each Win32 call meets the fault a
// test plans for the system call under it, with the Win32 error Windows
// gives for it, and the seam leaves no trace once reset.
#include <errno.h>
#include <unistd.h>

#include "fault_plan.h"
#include "layer_test_support.h"

namespace {

using layer_test::File;
using layer_test::ScratchDir;
using test_support::SeamGuard;

class FaultSeam : public testing::Test {
protected:
    FaultSeam()
    {
        dir_.Write("A.TXT", std::string(100000, 'a'));
        dir_.Write("B.TXT", "b");
    }
    ScratchDir dir_;
    SeamGuard guard_;
};

bool CopyA(const ScratchDir& dir, const char* to)
{
    return CopyFileA(dir.Win("A.TXT").c_str(), dir.Win(to).c_str(), FALSE) != 0;
}

TEST_F(FaultSeam, EachPlannedFaultReachesItsCall)
{
    struct Case {
        const char* what;
        fault_seam::Call call;
        unsigned long n;
        int error;
        std::function<bool()> act;
        DWORD windowsError;
    } cases[] = {
        {"the first write of a copy: disk full", fault_seam::kWrite, 1, ENOSPC,
         [&] { return CopyA(dir_, "C.TXT"); }, ERROR_DISK_FULL},
        {"the first open of a file: access denied", fault_seam::kOpenat, 1, EACCES,
         [&] { return File(dir_.Win("A.TXT"), GENERIC_READ, OPEN_EXISTING).ok(); },
         ERROR_ACCESS_DENIED},
        {"the first open of a file: too many open files", fault_seam::kOpenat, 1, EMFILE,
         [&] { return File(dir_.Win("A.TXT"), GENERIC_READ, OPEN_EXISTING).ok(); },
         ERROR_TOO_MANY_OPEN_FILES},
        {"the second open of a copy (its target)", fault_seam::kOpenat, 2, EACCES,
         [&] { return CopyA(dir_, "C.TXT"); }, ERROR_ACCESS_DENIED},
        {"a rename across volumes", fault_seam::kRename, 1, EXDEV,
         [&] {
             return MoveFileExA(dir_.Win("B.TXT").c_str(), dir_.Win("D.TXT").c_str(),
                                MOVEFILE_REPLACE_EXISTING) != 0;
         },
         ERROR_NOT_SAME_DEVICE},
        {"an unlink the file system refuses", fault_seam::kUnlink, 1, EROFS,
         [&] { return DeleteFileA(dir_.Win("B.TXT").c_str()) != 0; }, ERROR_ACCESS_DENIED},
        // The plan is made again once the file is open: a path lookup reads
        // the folder index's notices too.
        {"a read that fails", fault_seam::kRead, 1, EIO,
         [&] {
             File file(dir_.Win("A.TXT"), GENERIC_READ, OPEN_EXISTING);
             fault_seam::FailNth(fault_seam::kRead, 1, EIO);
             char buffer[16];
             DWORD got = 0;
             BOOL ok = ReadFile(file.handle(), buffer, sizeof(buffer), &got, nullptr);
             DWORD error = GetLastError();
             SetLastError(error);
             return ok != 0;
         },
         ERROR_NOT_READY},
    };
    for (const Case& c : cases) {
        fault_seam::Reset();
        fault_seam::FailNth(c.call, c.n, c.error);
        SetLastError(ERROR_SUCCESS);
        bool ok = c.act();
        DWORD error = GetLastError();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(error, c.windowsError) << c.what;
        EXPECT_TRUE(fault_seam::FailureInjected()) << c.what;
        EXPECT_EQ(fault_seam::InjectedCall(), c.call) << c.what;
    }
    fault_seam::Reset();
    EXPECT_TRUE(CopyA(dir_, "C.TXT"));
    EXPECT_EQ(dir_.Read("C.TXT"), dir_.Read("A.TXT"));
    EXPECT_FALSE(dir_.Exists("D.TXT"));
}

// A copy that fails part way leaves no target behind.
TEST_F(FaultSeam, ACopyFailingFromItsSecondWriteLeavesNothing)
{
    fault_seam::FailFrom(fault_seam::kWrite, 2, ENOSPC);
    EXPECT_FALSE(CopyA(dir_, "C.TXT"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_FALSE(dir_.Exists("C.TXT"));
    EXPECT_GE(fault_seam::CallsMade(fault_seam::kWrite), 2u);
}

TEST_F(FaultSeam, MoveFileExCanBeMissingAsOnWindows95)
{
    fault_seam::SetMoveFileExMissing(true);
    EXPECT_FALSE(MoveFileExA(dir_.Win("B.TXT").c_str(), dir_.Win("D.TXT").c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_TRUE(dir_.Exists("B.TXT"));
    EXPECT_FALSE(dir_.Exists("D.TXT"));
    fault_seam::Reset();
    EXPECT_TRUE(MoveFileExA(dir_.Win("B.TXT").c_str(), dir_.Win("D.TXT").c_str(), 0));
    EXPECT_EQ(dir_.Read("D.TXT"), "b");
}

// A function of the test's own in an entry sees the layer's calls, and the
// default comes back with Reset.
ssize_t ShortWrite(int fd, const void* buffer, size_t size)
{
    typedef ssize_t (*WriteFunction)(int, const void*, size_t);
    WriteFunction real = (WriteFunction)fault_seam::DefaultSyscall(fault_seam::kWrite);
    return real(fd, buffer, size > 7 ? 7 : size);  // every write takes at most 7 bytes
}

TEST_F(FaultSeam, AnEntryTakesAFunctionOfTheTestsOwn)
{
    fault_seam::Call write;
    ASSERT_TRUE(fault_seam::CallByName("write", &write));
    EXPECT_STREQ(fault_seam::CallName(write), "write");
    fault_seam::SetSyscall(write, (fault_seam::SyscallPointer)&ShortWrite);
    EXPECT_TRUE(CopyA(dir_, "C.TXT"));  // short writes are written on
    EXPECT_EQ(dir_.Read("C.TXT"), dir_.Read("A.TXT"));
    EXPECT_GE(fault_seam::CallsMade(write), 100000u / 7);
    fault_seam::Reset();
    EXPECT_EQ(fault_seam::GetSyscall(write), fault_seam::DefaultSyscall(write));
}

// A device opened as a new file with the read-only attribute keeps its
// mode: the attribute is for a file the open made, and a chmod of
// /dev/null would take writing away from every program on the machine. The
// seam's fchmod only counts, so a fault here changes nothing real.
int CountedFchmod(int, mode_t)
{
    return 0;
}

TEST_F(FaultSeam, ReadOnlyAttributeLeavesADeviceAlone)
{
    fault_seam::SetSyscall(fault_seam::kFchmod, (fault_seam::SyscallPointer)&CountedFchmod);
    for (const char* device : {"NUL", "NUL.TXT"}) {
        SCOPED_TRACE(device);
        std::string path = dir_.Win(device);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_READONLY, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFchmod), 0u);
    // A file the open makes is given the attribute.
    File created(dir_.Win("RO.NEW"), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFchmod), 1u);
}

}  // namespace
