// user32's message boxes and string table on a terminal: a box is drawn on
// standard error and, when standard input is a terminal, waits for Enter.
// With LSTINST_BOXLOG every box and prompt is also logged as a JSON line.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/layer.h"
#include "platform/posix/native_exports.h"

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

void DrawBox(LPCSTR caption, const std::string& body, const char* buttons)
{
    std::string text =
        "\n[" + AnsiToUtf8(caption ? caption : "") + "]\n" + body + "\n" + buttons + "\n";
    (void)!write(STDERR_FILENO, text.data(), text.size());
}

// One line typed at the terminal, or "" at the end of input.
std::string ReadTerminalLine()
{
    std::string line;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// A JSON string literal (quotes included) of Windows-1252 text.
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

// Appends one JSON line to the file named by LSTINST_BOXLOG, if set.
void AppendBoxLog(const std::string& jsonLine)
{
    const char* path = getenv("LSTINST_BOXLOG");
    if (path == NULL || *path == '\0')
        return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    std::string line = jsonLine + "\n";
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

bool PromptRetryCancel(LPCSTR winPath)
{
    static size_t answersUsed = 0;
    std::string text = std::string("Cannot find ") + (winPath ? winPath : "") +
                       ".\nInsert the disk that holds it and choose Retry, or choose Cancel.";
    DrawBox("Open File", "Warning: " + AnsiToUtf8(text.c_str()), "[Retry] [Cancel]");

    bool retry = false;
    if (const char* answers = getenv("LSTINST_ANSWERS")) {
        if (answersUsed < strlen(answers))
            retry = (answers[answersUsed++] | 0x20) == 'r';
    } else if (isatty(STDIN_FILENO)) {
        (void)!write(STDERR_FILENO, "r = Retry, c = Cancel: ", 23);
        std::string answer = ReadTerminalLine();
        retry = !answer.empty() && (answer[0] | 0x20) == 'r';
    }

    AppendBoxLog(std::string("{\"kind\":\"prompt\",\"path\":") + JsonString(winPath) +
                 ",\"answer\":\"" + (retry ? "retry" : "cancel") + "\"}");
    return retry;
}

}  // namespace layer

// MessageBoxA: shows the caption, an icon word and the text, with an OK
// button; returns IDOK when the user has pressed Enter (at once when nobody
// sits at a terminal).
extern "C" int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    layer::DrawBox(lpCaption, layer::IconWord(uType) + layer::AnsiToUtf8(lpText ? lpText : ""),
                   "[OK]");
    layer::AppendBoxLog(std::string("{\"kind\":\"box\",\"caption\":") +
                        layer::JsonString(lpCaption) + ",\"text\":" + layer::JsonString(lpText) +
                        ",\"style\":" + std::to_string(uType) + "}");
    if (isatty(STDIN_FILENO))
        layer::ReadTerminalLine();
    return IDOK;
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
