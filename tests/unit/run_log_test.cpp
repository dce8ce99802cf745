#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_log_reader.h"
#include "runlog/run_log.h"
#include "scratch_dir.h"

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

}  // namespace
