// A child process that runs a piece of a test with a pseudo-terminal for
// standard input, for standard error, or for both, as a user at a terminal
// has them; the stream that is not the terminal is a pipe. The test types at
// the terminal, watches what is drawn, and collects what the child wrote on
// standard output. Native build only.
#ifndef LSTINST_TEST_TERMINAL_H
#define LSTINST_TEST_TERMINAL_H

#include <errno.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace test_terminal {

// Where the child's standard input and standard error go.
struct Streams {
    bool inputIsTerminal;
    bool errorIsTerminal;
};

// A child that has not finished within this many seconds is killed by its
// alarm, so a box that waits when it should not fails its test rather than
// hanging the run.
const unsigned kChildAlarmSeconds = 20;

class TerminalChild {
public:
    // Starts `body` in a child; its result is the child's exit code. The
    // child starts without LSTINST_ANSWERS, and without LSTINST_BOXLOG so
    // that its boxes stay out of the test program's own log.
    TerminalChild(Streams streams, const std::function<int()>& body) : streams_(streams)
    {
        int master = -1;
        int slave = -1;
        int input[2] = {-1, -1};
        int error[2] = {-1, -1};
        int output[2] = {-1, -1};
        started_ = openpty(&master, &slave, nullptr, nullptr, nullptr) == 0 && pipe(output) == 0 &&
                   (streams.inputIsTerminal || pipe(input) == 0) &&
                   (streams.errorIsTerminal || pipe(error) == 0);
        if (!started_)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            alarm(kChildAlarmSeconds);
            unsetenv("LSTINST_ANSWERS");
            unsetenv("LSTINST_BOXLOG");
            dup2(streams.inputIsTerminal ? slave : input[0], STDIN_FILENO);
            dup2(streams.errorIsTerminal ? slave : error[1], STDERR_FILENO);
            dup2(output[1], STDOUT_FILENO);
            for (int fd :
                 {master, slave, input[0], input[1], error[0], error[1], output[0], output[1]}) {
                if (fd > STDERR_FILENO)
                    close(fd);
            }
            _exit(body());
        }
        close(slave);
        close(output[1]);
        master_ = master;
        output_ = output[0];
        if (!streams.inputIsTerminal) {
            close(input[0]);
            input_ = input[1];
        }
        if (!streams.errorIsTerminal) {
            close(error[1]);
            error_ = error[0];
        }
    }

    ~TerminalChild()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, input_, error_, output_}) {
            if (fd >= 0)
                close(fd);
        }
    }

    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    bool Started() const { return started_ && pid_ > 0; }

    // Keys typed at the terminal, or bytes written into the input pipe.
    // "\x04" at the start of a line is the end of input at a terminal.
    void Type(const std::string& keys)
    {
        int fd = streams_.inputIsTerminal ? master_ : input_;
        (void)!write(fd, keys.data(), keys.size());
    }

    // Reads what the child shows on standard error until `marker` has
    // appeared (or the stream ends); returns everything read so far.
    const std::string& WaitToSee(const std::string& marker)
    {
        while (screen_.find(marker) == std::string::npos && ReadSome(ScreenFd(), screen_))
            ;
        return screen_;
    }

    struct Result {
        bool exited;  // false when killed (by its alarm, for one)
        int code;
        std::string screen;  // standard error (typed keys echoed at a terminal), no CR
        std::string output;  // standard output
    };

    // Ends the input pipe, waits for the child and collects the rest.
    Result Wait()
    {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
        Result result = {false, -1, "", ""};
        std::string output;
        while (ReadSome(output_, output))
            ;
        while (ReadSome(ScreenFd(), screen_))
            ;
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        result.exited = WIFEXITED(status);
        result.code = result.exited ? WEXITSTATUS(status) : -1;
        // A terminal shows each line feed as CR LF.
        for (char c : screen_) {
            if (c != '\r')
                result.screen += c;
        }
        result.output = output;
        return result;
    }

private:
    int ScreenFd() const { return streams_.errorIsTerminal ? master_ : error_; }

    // False at the end of the stream (EIO on a terminal whose child is gone).
    static bool ReadSome(int fd, std::string& into)
    {
        char buffer[256];
        for (;;) {
            ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            into.append(buffer, (size_t)got);
            return true;
        }
    }

    Streams streams_;
    bool started_ = false;
    bool waited_ = false;
    pid_t pid_ = -1;
    int master_ = -1;
    int input_ = -1;
    int error_ = -1;
    int output_ = -1;
    std::string screen_;
};

// How often `part` occurs in `text`, overlaps counted: prompts on a screen,
// answers in a log.
inline int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// In the child: one more line from standard input, to show how much of the
// typed input the code under test took. Written to standard output.
inline void EchoNextInputLine()
{
    std::string line;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    (void)!write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace test_terminal

#endif
