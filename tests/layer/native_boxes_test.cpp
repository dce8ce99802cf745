// Message boxes and the Retry/Cancel prompt as a user at a terminal meets
// them: who waits for an answer, what an answer means, what LSTINST_ANSWERS
// says it answered, and a box log that cannot be written. Each case runs in a
// child with a pseudo-terminal (the prompt keeps its place in LSTINST_ANSWERS
// for the whole process).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layer_test_support.h"
#include "platform/posix/layer.h"
#include "test_terminal.h"

namespace {

using layer_test::ScratchDir;
using test_terminal::CountOf;
using test_terminal::EchoNextInputLine;
using test_terminal::Streams;
using test_terminal::TerminalChild;

const char kQuestion[] = "r = Retry, c = Cancel";

// What is typed at the prompt, and what it makes of it.
TEST(TerminalPrompt, EnterRetriesUnknownAnswersAskAgainEndOfInputCancels)
{
    struct Case {
        const char* what;
        const char* typed;
        bool retry;
        int asked;
    };
    const Case cases[] = {
        {"Enter is the default button", "\n", true, 1},
        {"r", "r\n", true, 1},
        {"the word, blanks and case aside", "  Retry \n", true, 1},
        {"c", "c\n", false, 1},
        {"CANCEL", "CANCEL\n", false, 1},
        {"an unknown answer asks again", "x\nc\n", false, 2},
        {"two unknown answers, then Enter", "yes\nno\n\n", true, 3},
        {"end of input", "\x04", false, 1},
        {"end of input after an unknown answer", "x\n\x04", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalChild child(Streams{true, true}, [] {
            bool retry = layer::PromptRetryCancel("M:\\DISK2\\DATA.DL_");
            EchoNextInputLine();
            return retry ? 1 : 0;
        });
        ASSERT_TRUE(child.Started());
        child.WaitToSee(kQuestion);
        child.Type(std::string(c.typed) + "after\n");
        TerminalChild::Result result = child.Wait();
        ASSERT_TRUE(result.exited) << result.screen;
        EXPECT_EQ(result.code, c.retry ? 1 : 0) << result.screen;
        EXPECT_EQ(CountOf(result.screen, kQuestion), c.asked) << result.screen;
        EXPECT_EQ(CountOf(result.screen, "Please answer r (Retry) or c (Cancel)."), c.asked - 1);
        EXPECT_NE(result.screen.find("Cannot find M:\\DISK2\\DATA.DL_."), std::string::npos);
        // The prompt took its answers and no more.
        EXPECT_EQ(result.output, "after");
    }
}

// A box waits for Enter, and the prompt asks, only when standard input and
// standard error are both terminals; otherwise the box returns at once and
// the prompt cancels, leaving the typed input unread.
TEST(TerminalPrompt, OnlyAUserAtATerminalIsAsked)
{
    struct Case {
        const char* what;
        Streams streams;
        bool asked;
    };
    const Case cases[] = {
        {"both terminals", {true, true}, true},
        {"standard error redirected", {true, false}, false},
        {"standard input redirected", {false, true}, false},
        {"neither", {false, false}, false},
    };
    for (const Case& c : cases) {
        for (bool prompt : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (prompt ? ", prompt" : ", box"));
            TerminalChild child(c.streams, [prompt] {
                int answer = prompt ? (layer::PromptRetryCancel("M:\\A.DL_") ? 1 : 0)
                                    : MessageBoxA(nullptr, "Text", "Caption", MB_OK);
                EchoNextInputLine();
                return answer;
            });
            ASSERT_TRUE(child.Started());
            child.Type("c\nnext\n");
            TerminalChild::Result result = child.Wait();
            ASSERT_TRUE(result.exited) << result.screen;
            EXPECT_EQ(result.code, prompt ? 0 : IDOK);
            EXPECT_EQ(result.output, c.asked ? "next" : "c");
            EXPECT_EQ(CountOf(result.screen, kQuestion), prompt && c.asked ? 1 : 0)
                << result.screen;
        }
    }
}

// LSTINST_ANSWERS answers in place of the user and says what it answered.
TEST(TerminalPrompt, GivenAnswersAreShown)
{
    TerminalChild child(Streams{true, true}, [] {
        setenv("LSTINST_ANSWERS", "rX", 1);
        int retries = 0;
        for (int i = 0; i < 3; ++i)
            retries += layer::PromptRetryCancel("M:\\A.DL_") ? 1 : 0;
        EchoNextInputLine();
        return retries;
    });
    ASSERT_TRUE(child.Started());
    child.Type("c\n");
    TerminalChild::Result result = child.Wait();
    ASSERT_TRUE(result.exited) << result.screen;
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.output, "c");  // the terminal was not asked
    const std::string shown[] = {
        "Answer from LSTINST_ANSWERS: Retry\n",
        "Answer from LSTINST_ANSWERS: Cancel\n",
        "Answer from LSTINST_ANSWERS: Cancel (no letters left)\n",
    };
    size_t at = 0;
    for (const std::string& line : shown) {
        at = result.screen.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing in order in " << result.screen;
    }
    EXPECT_EQ(CountOf(result.screen, kQuestion), 0);
}

// A box log that cannot be opened is passed over and the box still shows;
// a FIFO that nobody reads is one of them and must not hold the run up.
TEST(TerminalPrompt, UnusableBoxLogIsSkipped)
{
    ScratchDir dir;
    dir.MakeSubdir("FOLDER");
    ASSERT_EQ(mkfifo(dir.Host("UNREAD.FIFO").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string log;
    };
    const Case cases[] = {
        {"a FIFO with no reader", dir.Host("UNREAD.FIFO").string()},
        {"a folder", dir.Host("FOLDER").string()},
        {"in a missing folder", dir.Host("NONE/boxes.jsonl").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = c.log;
        TerminalChild child(Streams{false, false}, [log] {
            setenv("LSTINST_BOXLOG", log.c_str(), 1);
            int box = MessageBoxA(nullptr, "Text", "Caption", MB_OK);
            bool retry = layer::PromptRetryCancel("M:\\A.DL_");
            return box == IDOK && !retry ? 0 : 1;
        });
        ASSERT_TRUE(child.Started());
        TerminalChild::Result result = child.Wait();
        ASSERT_TRUE(result.exited) << "held up or killed; screen: " << result.screen;
        EXPECT_EQ(result.code, 0);
        EXPECT_NE(result.screen.find("[Caption]"), std::string::npos) << result.screen;
        EXPECT_NE(result.screen.find("[Retry] [Cancel]"), std::string::npos) << result.screen;
    }
    EXPECT_FALSE(dir.Exists("NONE"));
}

// A FIFO that is read gets every line, as a file does.
TEST(TerminalPrompt, BoxLogFifoWithAReaderGetsEveryLine)
{
    ScratchDir dir;
    const std::string fifo = dir.Host("READ.FIFO").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading before the child starts, so the child finds a
    // reader whatever the order.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TerminalChild child(Streams{false, false}, [fifo] {
        setenv("LSTINST_BOXLOG", fifo.c_str(), 1);
        MessageBoxA(nullptr, "One", "Caption", MB_OK);
        MessageBoxA(nullptr, "Two", "Caption", MB_OK);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    TerminalChild::Result result = child.Wait();
    ASSERT_TRUE(result.exited);
    std::string lines;
    char buffer[512];
    for (ssize_t got; (got = read(reader, buffer, sizeof(buffer))) > 0;)
        lines.append(buffer, (size_t)got);
    close(reader);
    EXPECT_EQ(lines,
              "{\"kind\":\"box\",\"caption\":\"Caption\",\"text\":\"One\",\"style\":0}\n"
              "{\"kind\":\"box\",\"caption\":\"Caption\",\"text\":\"Two\",\"style\":0}\n");
}

}  // namespace
