#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "listfile/entry_log.h"
#include "messages/messages.h"
#include "run_log_reader.h"
#include "runlog/run_log.h"
#include "scratch_dir.h"
#ifndef _WIN32
#include "fault_plan.h"
#endif

namespace {

// The run log opens once per process: the file every test of this program
// writes into, read back whole.
class RunLog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new test_support::ScratchDir("run_log");
        test_support::SetTestEnvironment("LSTINST_LOG", dir_->Win("RUN.LOG").c_str());
        OpenRunLog();
    }
    static void TearDownTestSuite()
    {
        test_support::SetTestEnvironment("LSTINST_LOG", "");
        delete dir_;
    }

    static std::vector<std::string> Lines()
    {
        std::istringstream in(dir_->Read("RUN.LOG"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The record the last line holds.
    static LogRecord LastRecord()
    {
        std::vector<std::string> lines = Lines();
        LogRecord record;
        EXPECT_TRUE(!lines.empty() && ParseLogLine(lines.back(), record));
        return record;
    }

    static test_support::ScratchDir* dir_;
};

test_support::ScratchDir* RunLog::dir_ = nullptr;

// A record whose string fills its room, followed by a number and a string
// field, for string lengths on either side of each piece of those fields
// running out of room: every record is one valid JSON line that keeps its
// closing, a number field is there whole or not at all, and a string is at
// most cut short.
TEST_F(RunLog, ARecordThatDoesNotFitStaysValidJson)
{
    ASSERT_TRUE(RunLogActive());
    size_t before = Lines().size();
    const int kRecordRoom = 16384 - 64;
    const int kFirstLength = kRecordRoom - 80;
    const int kCount = 80;
    for (int length = kFirstLength; length < kFirstLength + kCount; ++length) {
        RunLogStart("cut");
        RunLogString("long", std::string((size_t)length, 'x').c_str());
        RunLogNumber("number", 1234567);
        RunLogString("tail", "end");
        RunLogString("none", nullptr);
        RunLogFinish();
    }
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), before + kCount);
    bool someCut = false, someNumberKept = false;
    for (size_t i = before; i < lines.size(); ++i) {
        SCOPED_TRACE("string of " + std::to_string(kFirstLength + (int)(i - before)));
        LogRecord record;
        ASSERT_TRUE(ParseLogLine(lines[i], record)) << lines[i].substr(kFirstLength);
        EXPECT_EQ(record.Text("event"), "cut");
        const std::string number = record.Text("number");
        EXPECT_TRUE(number == "" || number == "1234567") << number;
        const std::string tail = record.Text("tail");
        EXPECT_EQ(tail, std::string("end").substr(0, tail.size()));  // cut at most
        someCut = someCut || record.Text("long").size() < (size_t)(kFirstLength + (i - before));
        someNumberKept = someNumberKept || number == "1234567";
    }
    EXPECT_TRUE(someCut);
    EXPECT_TRUE(someNumberKept);
}

// An entry's record where its files cannot be looked at: a path past
// MAX_PATH, an installed file that is gone, a device name that a file of the
// folder holds. What cannot be read is null; nothing is guessed.
TEST_F(RunLog, EntryRecordsOfFilesThatCannotBeLookedAt)
{
    const std::string here = dir_->Win("ENTRIES");
    dir_->MakeSubdir("ENTRIES");
    dir_->Write("ENTRIES/A.TXT", "abc");
    const std::string tooLong = "M:\\" + std::string(256, 'D');
    struct Case {
        const char* what;
        std::string sourceDir, destDir;
        const char* target;
        int installed;
        const char* kind;  // "null" for null
        const char* size;
    };
    const Case cases[] = {
        {"a source path past MAX_PATH", tooLong, here, "B.TXT", 0, "null", "null"},
        {"an installed path past MAX_PATH", here, tooLong, "B.TXT", 1, "plain", "null"},
        {"an installed file that is gone", here, here, "GONE.TXT", 1, "plain", "null"},
        {"a device name past MAX_PATH", here, tooLong, "NUL", 1, "plain", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogListEntry(EntryPlace{"files", 7}, c.sourceDir.c_str(), c.destDir.c_str(), "A.TXT",
                     c.target, c.installed);
        LogRecord record = LastRecord();
        EXPECT_EQ(record.Text("event"), "entry");
        EXPECT_EQ(record.Text("line"), "7");
        EXPECT_EQ(record.Text("target"), c.target);
        EXPECT_EQ(record.Text("kind"), c.kind);
        EXPECT_EQ(record.Text("size"), c.size);
        EXPECT_EQ(record.Text("result"), c.installed ? "ok" : "failed");
    }
}

#ifndef _WIN32
// A box's record names the button MessageBoxA reports, and null where it
// reports none; the tool gets the answer as MessageBoxA gave it.
TEST_F(RunLog, BoxRecordsNameTheAnswer)
{
    struct Case {
        const char* what;
        int answer;
        const char* logged;
    };
    const Case cases[] = {
        {"OK pressed", IDOK, "ok"},
        {"the box could not be shown", 0, "null"},
        {"Wine without a display", -1, "null"},
    };
    test_support::SeamGuard guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fault_seam::SetMessageBoxAnswer(c.answer);
        EXPECT_EQ(ShowMessageBox(NULL, "Text", "Caption", MB_ICONWARNING), c.answer);
        LogRecord record = LastRecord();
        EXPECT_EQ(record.Text("event"), "box");
        EXPECT_EQ(record.Text("caption"), "Caption");
        EXPECT_EQ(record.Text("text"), "Text");
        EXPECT_EQ(record.Text("style"), std::to_string(MB_ICONWARNING));
        EXPECT_EQ(record.Text("answer"), c.logged);
    }
}

// A host file named as a device in the destination: a file of that name is
// in the folder, so the entry is not logged as written into a device.
TEST_F(RunLog, ADeviceNameThatAFileOfTheFolderHolds)
{
    dir_->MakeSubdir("HELD");
    dir_->Write("HELD/A.TXT", "abc");
    dir_->Write("HELD/NUL", "12345");
    LogListEntry(EntryPlace{"files", 8}, dir_->Win("HELD").c_str(), dir_->Win("HELD").c_str(),
                 "A.TXT", "NUL", 1);
    LogRecord record = LastRecord();
    EXPECT_EQ(record.Text("kind"), "plain");
    EXPECT_EQ(record.Text("result"), "ok");
}
#endif

}  // namespace
