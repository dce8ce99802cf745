// GetTempFileNameA's file made without a name in its folder (O_TMPFILE):
// what another process sees of it before this one could, a name taken by
// another process meanwhile, and the named file made where the folder or
// the kernel makes no file without a name or refuses to link its descriptor.
#include <errno.h>
#include <fcntl.h>

#include "fault_plan.h"
#include "layer_test_support.h"

namespace {

using layer_test::InChild;
using layer_test::ScratchDir;

std::string BareName(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}

// GetTempFileNameA in `dir`, the file then written with `text` and closed.
std::string WrittenTempFile(const ScratchDir& dir, const char* text)
{
    CHAR name[MAX_PATH];
    if (GetTempFileNameA(dir.Win().c_str(), "LST", 0, name) == 0)
        return std::string();
    HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    DWORD put = 0;
    WriteFile(file, text, (DWORD)strlen(text), &put, NULL);
    CloseHandle(file);
    return name;
}

// Until this process could see it, no other process sees the file: it has
// its name from the first lookup on, and a rename to a free name is the only
// directory entry it ever makes.
TEST(UnnamedTempFile, NamedWhenThisProcessCouldSeeIt)
{
    ScratchDir dir;
    std::string path = WrittenTempFile(dir, "new");
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(dir.Exists(BareName(path)));
    EXPECT_NE(GetFileAttributesA(dir.Win().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(dir.Read(BareName(path)), "new");

    std::string second = WrittenTempFile(dir, "second");
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(MoveFileExA(second.c_str(), dir.Win("B.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(dir.Read("B.TXT"), "second");
    EXPECT_FALSE(dir.Exists(BareName(second)));
}

// Another process takes the name before this one gave it to its file: the
// file is gone, as one that process had deleted, and the rename that was to
// put it in place fails as for a missing file, leaving both files there.
TEST(UnnamedTempFile, NameTakenMeanwhileIsAVanishedFile)
{
    ScratchDir dir;
    dir.Write("A.TXT", "old");
    std::string path = WrittenTempFile(dir, "new");
    ASSERT_FALSE(path.empty());
    dir.Write(BareName(path), "theirs");
    EXPECT_FALSE(MoveFileExA(path.c_str(), dir.Win("A.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dir.Read("A.TXT"), "old");
    EXPECT_EQ(dir.Read(BareName(path)), "theirs");
}

int g_refusal = 0;

int RefusingUnnamed(int dir, const char* path, int flags, mode_t mode)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = g_refusal;
        return -1;
    }
    typedef int (*OpenFunction)(int, const char*, int, mode_t);
    return ((OpenFunction)fault_seam::DefaultSyscall(fault_seam::kOpenat))(dir, path, flags, mode);
}

// A file system without files of no name (EOPNOTSUPP), a kernel older than
// them (EISDIR: it opened the folder), or any other refusal: the named file
// of before, there for every process at once, and put in place as before.
TEST(UnnamedTempFile, RefusedWhereTheFolderMakesNoSuchFile)
{
    for (int refusal : {EOPNOTSUPP, EISDIR, EACCES}) {
        SCOPED_TRACE(refusal);
        test_support::SeamGuard guard;
        g_refusal = refusal;
        fault_seam::SetSyscall(fault_seam::kOpenat, (fault_seam::SyscallPointer)&RefusingUnnamed);
        ScratchDir dir;
        dir.Write("A.TXT", "old");
        CHAR name[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(dir.Win().c_str(), "LST", 0, name), 0u);
        EXPECT_TRUE(dir.Exists(BareName(name)));
        HANDLE file =
            CreateFileA(name, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(file, "new", 3, &put, NULL));
        CloseHandle(file);
        EXPECT_EQ(dir.Read(BareName(name)), "new");
        EXPECT_TRUE(MoveFileExA(name, dir.Win("A.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(dir.Read("A.TXT"), "new");
        EXPECT_FALSE(dir.Exists(BareName(name)));
    }
}

int g_linkRefusal = 0;
unsigned long g_selfLinksAsked = 0;

// The kernel of before Linux 6.10 for a process without CAP_DAC_READ_SEARCH:
// no descriptor linked itself (AT_EMPTY_PATH).
int RefusingSelfLink(int fromDir, const char* from, int toDir, const char* to, int how)
{
    if (how & AT_EMPTY_PATH) {
        ++g_selfLinksAsked;
        errno = g_linkRefusal;
        return -1;
    }
    typedef int (*LinkatFunction)(int, const char*, int, const char*, int);
    return ((LinkatFunction)fault_seam::DefaultSyscall(fault_seam::kLinkat))(fromDir, from, toDir,
                                                                             to, how);
}

// Where the kernel refuses to link the descriptor itself, the file is named
// through /proc/self/fd, at once and for the rest of the process: the
// refused link is tried once, not per file.
TEST(UnnamedTempFile, NamedThroughProcWhereTheKernelRefusesTheDescriptorsOwnLink)
{
    for (int refusal : {ENOENT, EPERM}) {
        SCOPED_TRACE(refusal);
        ScratchDir dir;
        dir.Write("A.TXT", "old");
        std::string said = InChild([&] {
            test_support::SeamGuard guard;
            g_linkRefusal = refusal;
            fault_seam::SetSyscall(fault_seam::kLinkat,
                                   (fault_seam::SyscallPointer)&RefusingSelfLink);
            std::string links;
            for (const char* target : {"B.TXT", "C.TXT"}) {
                unsigned long before = fault_seam::CallsMade(fault_seam::kLinkat);
                std::string path = WrittenTempFile(dir, target);
                bool moved = !path.empty() && MoveFileExA(path.c_str(), dir.Win(target).c_str(),
                                                          MOVEFILE_REPLACE_EXISTING);
                links += std::string(moved ? " moved " : " not moved ") +
                         std::to_string(fault_seam::CallsMade(fault_seam::kLinkat) - before);
            }
            return links + ", refused " + std::to_string(g_selfLinksAsked);
        });
        EXPECT_EQ(said, " moved 2 moved 1, refused 1");
        EXPECT_EQ(dir.Read("B.TXT"), "B.TXT");
        EXPECT_EQ(dir.Read("C.TXT"), "C.TXT");
        EXPECT_EQ(dir.Read("A.TXT"), "old");
    }
}

// Any other failure of the descriptor's own link is its answer: nothing is
// tried through /proc (the file is given its own name and renamed, as
// for a target that is there), and the next file is linked as before.
TEST(UnnamedTempFile, OtherFailuresOfTheDescriptorsOwnLinkAreTheAnswer)
{
    ScratchDir dir;
    std::string said = InChild([&] {
        test_support::SeamGuard guard;
        std::string links;
        for (const char* target : {"A.TXT", "B.TXT"}) {
            std::string path = WrittenTempFile(dir, target);
            fault_seam::Reset();
            if (links.empty())
                fault_seam::FailNth(fault_seam::kLinkat, 1, EACCES);
            bool moved = !path.empty() && MoveFileExA(path.c_str(), dir.Win(target).c_str(),
                                                      MOVEFILE_REPLACE_EXISTING);
            links += std::string(moved ? " moved " : " not moved ") +
                     std::to_string(fault_seam::CallsMade(fault_seam::kLinkat)) + " " +
                     std::to_string(fault_seam::CallsMade(fault_seam::kRename));
        }
        return links;
    });
    EXPECT_EQ(said, " moved 2 1 moved 1 0");
    EXPECT_EQ(dir.Read("A.TXT"), "A.TXT");
    EXPECT_EQ(dir.Read("B.TXT"), "B.TXT");
}

}  // namespace
