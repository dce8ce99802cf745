// When a lookup reads the folder index's change notices. A program that
// reaches the system only through the layer (the native lstinst) reads them
// once for lookups with no call of the layer between; any call between, of
// any thread, whose answer may bring news, or the user's answer to a box,
// and the next lookup reads again and sees what another process did
// meanwhile. Any other program reads them at every lookup.
#include <stdlib.h>

#include <functional>
#include <thread>

#include "fault_plan.h"
#include "layer_test_support.h"
#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"

namespace {

using layer_test::Found;
using layer_test::ScratchDir;

// The program declares, for one test, that it calls the system through the
// layer alone.
class OnlyLayerCalls {
public:
    OnlyLayerCalls() { layer::DeclareOnlyLayerCalls(true); }
    ~OnlyLayerCalls() { layer::DeclareOnlyLayerCalls(false); }
    OnlyLayerCalls(const OnlyLayerCalls&) = delete;
    OnlyLayerCalls& operator=(const OnlyLayerCalls&) = delete;
};

class NoticeReads : public testing::Test {
protected:
    NoticeReads()
    {
        dir_.Write("Here.txt", "here");
        // The folder is indexed at its kIndexAtLookup-th lookup; the next
        // reads the drive links again, as they are watched only from then.
        for (unsigned lookup = 0; lookup <= layer::kIndexAtLookup; ++lookup)
            EXPECT_TRUE(Found(dir_.Win("HERE.TXT")));
    }
    // Makes a file in another process, as another program would.
    void AddInAnotherProcess(const std::string& name)
    {
        std::string command = "touch '" + dir_.Host(name).string() + "'";
        ASSERT_EQ(system(command.c_str()), 0) << command;
    }
    ScratchDir dir_;
};

TEST_F(NoticeReads, LookupsWithNothingBetweenReadOnce)
{
    OnlyLayerCalls only;
    test_support::SeamGuard guard;
    EXPECT_FALSE(Found(dir_.Win("GONE1.TXT")));  // answered by the index: no call but the read
    EXPECT_FALSE(Found(dir_.Win("GONE2.TXT")));
    EXPECT_FALSE(Found(dir_.Win("gone3.txt")));
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kRead), 1u);
    EXPECT_EQ(fault_seam::CallsMadeInAll(), 1u);
}

TEST_F(NoticeReads, AProgramThatCallsTheSystemItselfReadsAtEveryLookup)
{
    test_support::SeamGuard guard;
    EXPECT_FALSE(Found(dir_.Win("NEW.TXT")));
    AddInAnotherProcess("New.txt");  // system(): no call of the layer between
    EXPECT_TRUE(Found(dir_.Win("NEW.TXT")));
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kRead), 2u);
}

// Another process's new file is seen by the first lookup after any call of
// the layer, of this thread or another, or after a box.
TEST_F(NoticeReads, ALookupAfterAnyOtherCallSeesAnotherProcesssFile)
{
    dir_.Write("Log.txt", "a line\r\n");
    HANDLE file = CreateFileA(dir_.Win("Log.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD got = 0;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"a stat of another file", [&] { EXPECT_TRUE(Found(dir_.Win("here.txt"))); }},
        {"a read", [&] { EXPECT_TRUE(ReadFile(file, buffer, 1, &got, NULL)); }},
        {"a read of another thread",
         [&] {
             std::thread reader([&] { EXPECT_TRUE(ReadFile(file, buffer, 1, &got, NULL)); });
             reader.join();
         }},
        {"a box", [] { MessageBoxA(NULL, "Go on", "Notice", MB_OK); }},
    };
    OnlyLayerCalls only;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "New" + std::to_string(++made) + ".txt";
        EXPECT_FALSE(Found(dir_.Win(name)));
        AddInAnotherProcess(name);
        c.call();
        EXPECT_TRUE(Found(dir_.Win(name)));
    }
    CloseHandle(file);
}

// The calls that answer only what the program knew it would hear: an
// unnamed file made where the index says its name is free, a write of every
// byte, a close, the link of the new file to its name. The lookups after
// them read no notices. A write or close that fails may tell of anything,
// and the next lookup reads.
TEST_F(NoticeReads, CallsThatAnswerWhatTheProgramKnewBringNoNews)
{
    OnlyLayerCalls only;
    // As an install puts each file in place: a new file written, closed and
    // linked to its name by the move, and the next lookup.
    char temp[MAX_PATH];
    EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));
    {
        test_support::SeamGuard guard;
        ASSERT_NE(GetTempFileNameA(dir_.Win().c_str(), "LST", 0, temp), 0u);
        HANDLE file =
            CreateFileA(temp, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, "new", 3, &written, NULL));
        ASSERT_TRUE(CloseHandle(file));
        ASSERT_TRUE(MoveFileExA(temp, dir_.Win("Named.txt").c_str(), 0));
        EXPECT_TRUE(Found(dir_.Win("NAMED.TXT")));
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kLinkat), 1u) << "not linked to its name";
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kRead), 0u) << "notices read on the way";
    }
    {
        HANDLE file = CreateFileA(dir_.Win("Named.txt").c_str(), GENERIC_WRITE, 0, NULL,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));
        test_support::SeamGuard guard;
        fault_seam::FailNth(fault_seam::kWrite, 1, ENOSPC);
        DWORD written = 0;
        EXPECT_FALSE(WriteFile(file, "more", 4, &written, NULL));
        EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kRead), 1u) << "no read after a failed write";
        CloseHandle(file);
    }
    HANDLE file = CreateFileA(dir_.Win("Named.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));
    {
        test_support::SeamGuard guard;
        fault_seam::FailNth(fault_seam::kClose, 1, EIO);
        CloseHandle(file);
        EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kRead), 1u) << "no read after a failed close";
    }
}

// A read of the notices that tells only of the program's own new file, put
// in place as an install does, brings no news: what a header's ReadFile read
// ahead before it still serves the copy after it. A notice of another
// process's new file does bring news, and the source is read again.
TEST_F(NoticeReads, ANoticeOfTheProgramsOwnNewFileBringsNoNews)
{
    dir_.Write("Source.txt", "the source's bytes");
    for (bool theirs : {false, true}) {
        SCOPED_TRACE(theirs ? "another process's new file" : "the program's own");
        OnlyLayerCalls only;
        std::string out = theirs ? "Out2.txt" : "Out1.txt";
        OFSTRUCT record = {};
        INT to = LZOpenFileA(&dir_.Win(out)[0], &record, OF_CREATE | OF_WRITE);
        ASSERT_GE(to, 0);
        EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));  // the open's news taken in
        if (theirs) {
            AddInAnotherProcess("Theirs.txt");
        } else {
            char temp[MAX_PATH];
            ASSERT_NE(GetTempFileNameA(dir_.Win().c_str(), "LST", 0, temp), 0u);
            HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, NULL);
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file, "ours", 4, &written, NULL));
            ASSERT_TRUE(CloseHandle(file));
            ASSERT_TRUE(MoveFileExA(temp, dir_.Win("Ours.txt").c_str(), 0));
        }
        HFILE source = OpenFile(dir_.Win("Source.txt").c_str(), &record, OF_READ);
        ASSERT_NE(source, HFILE_ERROR);
        char header[14];
        DWORD got = 0;
        ASSERT_TRUE(ReadFile((HANDLE)(INT_PTR)source, header, sizeof(header), &got, NULL));
        test_support::SeamGuard guard;
        EXPECT_FALSE(Found(dir_.Win("GONE.TXT")));
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kRead), 1u) << "the notices not read";
        ASSERT_EQ(LZInit(source), source);
        EXPECT_EQ(LZCopy(source, to), 18);
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kPread), theirs ? 2u : 0u);
        LZClose(source);
        LZClose(to);
        EXPECT_EQ(dir_.Read(out), "the source's bytes");
    }
}

}  // namespace
