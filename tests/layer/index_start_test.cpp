// When the folder index starts: a folder is listed into an index at its
// kIndexAtLookup-th lookup, and the inotify descriptor is opened with the
// first index, so that a short program (a source and a target) never pays
// for a descriptor it would hardly use. Each case runs in a child of its
// own, which starts with no descriptor.
#include <errno.h>

#include <functional>
#include <vector>

#include "fault_plan.h"
#include "layer_test_support.h"
#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"

namespace {

using layer_test::Found;
using layer_test::InChild;
using layer_test::ScratchDir;

// Expands `source` into `target` as lz_copy does: LZCopy's answer.
LONG LzCopy(const std::string& source, const std::string& target)
{
    OFSTRUCT records[2] = {};
    INT handles[2] = {LZOpenFileA((LPSTR)source.c_str(), &records[0], OF_READ),
                      LZOpenFileA((LPSTR)target.c_str(), &records[1], OF_CREATE | OF_WRITE)};
    LONG copied = LZCopy(handles[0], handles[1]);
    for (INT handle : handles)
        LZClose(handle);
    return copied;
}

TEST(IndexStart, DescriptorOpenedOnlyForAFolderLookedUpAgainAndAgain)
{
    ScratchDir dir;
    dir.MakeSubdir("One");
    dir.MakeSubdir("Two");
    dir.Write("One/Source.bin", "source bytes");
    EXPECT_TRUE(Found(dir.Win("ONE\\SOURCE.BIN")));  // the parent's fork handlers in place
    struct Case {
        const char* name;
        std::function<std::string()> run;
        unsigned long descriptors;
    } cases[] = {
        {"a source and its target in one folder",
         [&] { return std::to_string(LzCopy(dir.Win("one\\source.bin"), dir.Win("ONE\\T.BIN"))); },
         0},
        {"a source and its target in two folders",
         [&] { return std::to_string(LzCopy(dir.Win("ONE\\SOURCE.BIN"), dir.Win("two\\t.bin"))); },
         0},
        {"one file of each folder, copied",
         [&] {
             return std::to_string(CopyFileA(dir.Win("One\\Source.bin").c_str(),
                                             dir.Win("Two\\Copy.bin").c_str(), FALSE));
         },
         0},
        {"a file looked up again and again",
         [&] {
             std::string found;
             for (unsigned lookup = 0; lookup < 2 * layer::kIndexAtLookup; ++lookup)
                 found += Found(dir.Win("one\\SOURCE.bin")) ? "y" : "n";
             return found;
         },
         1},
    };
    const char* answers[] = {"12", "12", "1", "yyyyyy"};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string said = InChild([&] {
            test_support::SeamGuard guard;
            std::string answer = c.run();
            return answer + " " + std::to_string(fault_seam::CallsMade(fault_seam::kInotifyInit1));
        });
        EXPECT_EQ(said, std::string(answers[i]) + " " + std::to_string(c.descriptors));
    }
    EXPECT_EQ(dir.Read("One/T.BIN"), "source bytes");
    EXPECT_EQ(dir.Read("Two/t.bin"), "source bytes");
    EXPECT_EQ(dir.Read("Two/Copy.bin"), "source bytes");
}

// Another process's change made before each lookup of a new folder, a name
// added or removed, is seen by the lookups that look at the folder itself,
// by the one that lists it into an index and opens the descriptor, and by
// those after.
TEST(IndexStart, EachLookupSeesAnotherProcesssChange)
{
    ScratchDir dir;
    dir.MakeSubdir("Fresh");
    std::string said = InChild([&] {
        std::string seen;
        for (unsigned lookup = 1; lookup <= 2 * layer::kIndexAtLookup; ++lookup) {
            bool adds = lookup % 2 == 1;  // and the next removes what it added
            std::string name = "Name" + std::to_string(adds ? lookup : lookup - 1) + ".txt";
            std::string host = dir.Host("Fresh/" + name).string();
            if (system(((adds ? "touch '" : "rm '") + host + "'").c_str()) != 0)
                return std::string("no change");
            seen += Found(dir.Win("FRESH\\" + name)) ? "y" : "n";
        }
        return seen;
    });
    EXPECT_EQ(said, "ynynyn");
}

typedef int (*AddWatchFunction)(int, const char*, uint32_t);
std::vector<std::string> g_refusedWatches;  // ends of paths whose first watch fails

int RefusingWatches(int fd, const char* path, uint32_t mask)
{
    std::string asked = path;
    for (size_t i = 0; i < g_refusedWatches.size(); ++i) {
        const std::string& end = g_refusedWatches[i];
        if (asked.size() >= end.size() &&
            asked.compare(asked.size() - end.size(), std::string::npos, end) == 0) {
            g_refusedWatches.erase(g_refusedWatches.begin() + (long)i);
            errno = ENOSPC;
            return -1;
        }
    }
    return ((AddWatchFunction)fault_seam::DefaultSyscall(fault_seam::kInotifyAddWatch))(fd, path,
                                                                                        mask);
}

// A folder indexed while the folders above had none (their watches failed:
// out of watches) is checked to be the same folder at each lookup, also once
// they are indexed: another process may have moved one of them away and made
// another in its place before their indexes began to watch.
TEST(IndexStart, AFolderIndexedBeforeTheOnesAboveStaysChecked)
{
    ScratchDir dir;
    dir.MakeSubdir("Above/Below");
    dir.Write("Above/Below/Old.txt", "old");
    std::string said = InChild([&] {
        test_support::SeamGuard guard;
        g_refusedWatches = {"/" + dir.Host().filename().string(), "/Above"};
        fault_seam::SetSyscall(fault_seam::kInotifyAddWatch,
                               (fault_seam::SyscallPointer)&RefusingWatches);
        std::string seen;
        // Below is indexed at the kIndexAtLookup-th lookup, which opens the
        // descriptor, the two above at the next, after the swap.
        for (unsigned lookup = 0; lookup < layer::kIndexAtLookup; ++lookup)
            seen += Found(dir.Win("ABOVE\\BELOW\\OLD.TXT")) ? "o" : "-";
        std::string above = dir.Host("Above").string();
        std::string command = "mv '" + above + "' '" + above + ".old' && mkdir -p '" + above +
                              "/Below' && touch '" + above + "/Below/New.txt'";
        if (system(command.c_str()) != 0)
            return std::string("no swap");
        seen += ",";
        for (unsigned lookup = 0; lookup < layer::kIndexAtLookup; ++lookup) {
            seen += Found(dir.Win("above\\below\\old.txt")) ? "o" : "-";
            seen += Found(dir.Win("above\\below\\new.txt")) ? "n" : "-";
        }
        return seen;
    });
    EXPECT_EQ(said, std::string(layer::kIndexAtLookup, 'o') + ",-n-n-n");
}

}  // namespace
