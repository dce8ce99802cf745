// A name in an indexed folder is opened, made and linked through the
// folder's descriptor, which the call holds until it ends: another thread
// that drops the folder's index meanwhile closes nothing under it, and no
// descriptor of another folder takes its place.
#include <thread>

#include "fault_plan.h"
#include "layer_test_support.h"
#include "platform/posix/fault_seam.h"

namespace {

using layer_test::Found;
using layer_test::HostNames;
using layer_test::PutInPlace;
using layer_test::ReadThrough;
using layer_test::ScratchDir;

// Runs once in a thread of its own, joined, the first time a call of the
// seam names a file relative to a folder's descriptor.
std::function<void()> g_meanwhile;

void RunMeanwhile(int dir)
{
    if (dir == AT_FDCWD || !g_meanwhile)
        return;
    std::function<void()> call = std::move(g_meanwhile);
    g_meanwhile = nullptr;
    std::thread other(call);
    other.join();
}

int OpenatMeanwhile(int dir, const char* path, int flags, mode_t mode)
{
    RunMeanwhile(dir);
    typedef int (*Function)(int, const char*, int, mode_t);
    return ((Function)fault_seam::DefaultSyscall(fault_seam::kOpenat))(dir, path, flags, mode);
}

int LinkatMeanwhile(int fromDir, const char* from, int toDir, const char* to, int how)
{
    RunMeanwhile(toDir);
    typedef int (*Function)(int, const char*, int, const char*, int);
    return ((Function)fault_seam::DefaultSyscall(fault_seam::kLinkat))(fromDir, from, toDir, to,
                                                                       how);
}

// Each case: the call whose relative open or link another thread's lookups
// come in, lookups of more folders than are kept indexed, so that the
// target folder's index is dropped, and the others' listings open, while
// the call is under way.
TEST(HeldFolder, StaysOpenWhileAnotherThreadDropsItsIndex)
{
    const int kFolders = 40;
    struct Case {
        const char* name;
        fault_seam::Call call;
        bool read;  // the call reads Old.txt, else it puts New.txt in place
    } cases[] = {
        {"the unnamed file's open", fault_seam::kOpenat, false},
        {"the link to its name", fault_seam::kLinkat, false},
        {"the open of a file to read", fault_seam::kOpenat, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        for (int i = 0; i < kFolders; ++i) {
            dir.MakeSubdir("F" + std::to_string(i));
            dir.Write("F" + std::to_string(i) + "/Name.txt", "x");
        }
        dir.MakeSubdir("Target");
        dir.Write("Target/Old.txt", "old");
        for (int round = 0; round < 3; ++round)  // indexed, with its parent
            ASSERT_TRUE(PutInPlace(dir.Win("TARGET"), dir.Win("Target\\First.txt"), "first"));

        test_support::SeamGuard guard;
        fault_seam::SetSyscall(c.call, c.call == fault_seam::kLinkat
                                           ? (fault_seam::SyscallPointer)&LinkatMeanwhile
                                           : (fault_seam::SyscallPointer)&OpenatMeanwhile);
        bool looked = false;
        g_meanwhile = [&] {
            for (int i = 0; i < kFolders; ++i)
                Found(dir.Win("f" + std::to_string(i) + "\\NAME.TXT"));
            looked = true;
        };
        if (c.read) {
            EXPECT_EQ(ReadThrough(dir.Win("TARGET\\OLD.TXT")), "old");
        } else {
            EXPECT_TRUE(PutInPlace(dir.Win("TARGET"), dir.Win("Target\\New.txt"), "new"));
            EXPECT_EQ(dir.Read("Target/New.txt"), "new");
        }
        g_meanwhile = nullptr;
        EXPECT_TRUE(looked) << "no call went through a folder's descriptor";
        std::set<std::string> target = {"First.txt", "Old.txt"};
        if (!c.read)
            target.insert("New.txt");
        EXPECT_EQ(HostNames(dir.Host("Target")), target);
        for (int i = 0; i < kFolders; ++i)
            EXPECT_EQ(HostNames(dir.Host("F" + std::to_string(i))),
                      (std::set<std::string>{"Name.txt"}));
    }
}

}  // namespace
