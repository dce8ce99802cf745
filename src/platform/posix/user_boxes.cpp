// user32's message boxes and string table on a terminal: a box is drawn on
// standard error and waits for Enter when someone sits at the terminal, that
// is when standard input and standard error are both terminals.
// With LSTINST_BOXLOG every box and prompt is also logged as a JSON line.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"
#include "platform/posix/native_exports.h"
#include "winrules/json_escape.h"

namespace layer {
namespace {

const char* IconWord(UINT style)
{
    switch (style & 0xF0) {
    case MB_ICONERROR: return "Error: ";
    case MB_ICONQUESTION: return "Question: ";
    case MB_ICONWARNING: return "Warning: ";
    case MB_ICONINFORMATION: return "Information: ";
    default: return "";
    }
}

void Say(const std::string& text)
{
    (void)!write(STDERR_FILENO, text.data(), text.size());
}

void DrawBox(LPCSTR caption, const std::string& body, const char* buttons)
{
    Say("\n[" + AnsiToUtf8(caption ? caption : "") + "]\n" + body + "\n" + buttons + "\n");
}

// A box or prompt waits for an answer only when a user can see it and
// answer it: standard error on a terminal (a box drawn into a file or pipe
// is seen by nobody) and standard input on one (nobody types into a file).
bool UserAtTerminal()
{
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

// One line typed at the terminal, without its line feed. False at the end
// of input (or a read error), also when a line was begun but not ended.
bool ReadTerminalLine(std::string& line)
{
    line.clear();
    for (;;) {
        char c;
        ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

enum class Answer { kRetry, kCancel, kUnknown };

// A typed answer, blanks around it and letter case aside: Enter alone is
// the default button, Retry.
Answer ParseAnswer(const std::string& typed)
{
    size_t begin = typed.find_first_not_of(" \t\r");
    size_t end = typed.find_last_not_of(" \t\r");
    std::string word = begin == std::string::npos ? "" : typed.substr(begin, end - begin + 1);
    for (char& c : word)
        c = (char)(c | 0x20);
    if (word.empty() || word == "r" || word == "retry")
        return Answer::kRetry;
    if (word == "c" || word == "cancel")
        return Answer::kCancel;
    return Answer::kUnknown;
}

// Asks at the terminal until the answer is Retry or Cancel; the end of
// input is Cancel.
bool AskRetryAtTerminal()
{
    for (;;) {
        Say("r = Retry, c = Cancel [Retry]: ");
        std::string typed;
        if (!ReadTerminalLine(typed)) {
            Say("\n");
            return false;
        }
        Answer answer = ParseAnswer(typed);
        if (answer != Answer::kUnknown)
            return answer == Answer::kRetry;
        Say("Please answer r (Retry) or c (Cancel).\n");
    }
}

// The next letter of LSTINST_ANSWERS (r Retry, anything else Cancel, and
// Cancel once they run out), said on standard error as the user's answer.
bool TakeGivenAnswer(const char* answers)
{
    static size_t answersUsed = 0;
    bool retry = false;
    if (answersUsed < strlen(answers)) {
        retry = (answers[answersUsed++] | 0x20) == 'r';
        Say(std::string("Answer from LSTINST_ANSWERS: ") + (retry ? "Retry" : "Cancel") + "\n");
    } else {
        Say("Answer from LSTINST_ANSWERS: Cancel (no letters left)\n");
    }
    return retry;
}

}  // namespace

std::string JsonString(const char* ansi)
{
    std::string utf8 = AnsiToUtf8(ansi ? ansi : "");
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            } else {
                out += (char)c;
            }
        }
    }
    return out + "\"";
}

void AppendBoxLog(const std::string& jsonLine)
{
    const char* path = getenv("LSTINST_BOXLOG");
    if (path == NULL || *path == '\0')
        return;
    // Opened without blocking, so that a FIFO with no reader fails at once
    // (ENXIO) and the line is skipped rather than the run held up; once
    // open, writes block again, so a reader that is there gets every line.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::string line = jsonLine + "\n";
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

namespace {

// A JSON string literal in plain ASCII of Windows-1252 text: every other
// character a \u escape, as the tool's run log writes them.
std::string JsonAsciiString(const char* ansi)
{
    std::string out = "\"";
    for (const char* p = ansi ? ansi : ""; *p != '\0'; ++p) {
        char escaped[JSON_ESCAPE_MAX];
        out.append(escaped, JsonEscapeWindows1252((unsigned char)*p, escaped));
    }
    return out + "\"";
}

// Appends one record to the run log that LSTINST_LOG names (a Windows path),
// as the tool writes its own records: one write on a file opened for
// appending; a log that cannot be opened is skipped.
void AppendRunLog(const std::string& record)
{
    const char* path = getenv("LSTINST_LOG");
    if (path == NULL || *path == '\0')
        return;
    DWORD error;
    bool existed;
    int fd = OpenWinFileAs(Utf8ToAnsi(path).c_str(), false, true, OPEN_ALWAYS, &error, &existed);
    if (fd < 0)
        return;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
    std::string line = record + "\n";
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

bool PromptRetryCancel(LPCSTR winPath)
{
    ForgetKeptFile();  // the user may change any file meanwhile
    ForgetReadAhead();
    std::string text = std::string("Cannot find ") + (winPath ? winPath : "") +
                       ".\nInsert the disk that holds it and choose Retry, or choose Cancel.";
    DrawBox("Open File", "Warning: " + AnsiToUtf8(text.c_str()), "[Retry] [Cancel]");

    bool retry = false;
    if (const char* answers = getenv("LSTINST_ANSWERS"))
        retry = TakeGivenAnswer(answers);
    else if (UserAtTerminal())
        retry = AskRetryAtTerminal();
    sys::CountReturnedCall();  // the user may have changed files before answering

    AppendBoxLog(std::string("{\"kind\":\"prompt\",\"path\":") + JsonString(winPath) +
                 ",\"answer\":\"" + (retry ? "retry" : "cancel") + "\"}");
    AppendRunLog(std::string("{\"event\":\"box\",\"caption\":\"Open File\",\"text\":") +
                 JsonAsciiString(text.c_str()) +
                 ",\"style\":" + std::to_string(MB_RETRYCANCEL | MB_ICONWARNING) +
                 ",\"answer\":\"" + (retry ? "retry" : "cancel") + "\"}");
    if (retry)
        Say(InsertNextDisk(winPath));
    return retry;
}

}  // namespace layer

// MessageBoxA: shows the caption, an icon word and the text, with an OK
// button; returns IDOK when the user has pressed Enter (at once when nobody
// sits at a terminal, and at the end of input), or the fault seam's answer.
extern "C" int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    layer::ForgetKeptFile();  // the user may change any file meanwhile
    layer::ForgetReadAhead();
    layer::DrawBox(lpCaption, layer::IconWord(uType) + layer::AnsiToUtf8(lpText ? lpText : ""),
                   "[OK]");
    layer::AppendBoxLog(std::string("{\"kind\":\"box\",\"caption\":") +
                        layer::JsonString(lpCaption) + ",\"text\":" + layer::JsonString(lpText) +
                        ",\"style\":" + std::to_string(uType) + "}");
    std::string ignored;
    if (layer::UserAtTerminal())
        layer::ReadTerminalLine(ignored);
    sys::CountReturnedCall();  // the user may have changed files before answering
    return fault_seam::MessageBoxAnswer();
}

// LoadStringA: the text of `uID` from the module's string table, cut to
// cchBufferMax - 1 characters and NUL-terminated; 0 and an empty buffer when
// the module has no such string.
extern "C" int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == NULL || cchBufferMax <= 0)
        return 0;
    lpBuffer[0] = '\0';
    HMODULE module = hInstance != NULL ? hInstance : GetModuleHandleA(NULL);
    auto* table = (const NATIVE_STRING_RESOURCE*)dlsym(module, "LstinstStringTable");
    for (; table != NULL && table->text != NULL; ++table) {
        if (table->id != uID)
            continue;
        int length = (int)strlen(table->text);
        if (length > cchBufferMax - 1)
            length = cchBufferMax - 1;
        memcpy(lpBuffer, table->text, (size_t)length);
        lpBuffer[length] = '\0';
        return length;
    }
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
}
