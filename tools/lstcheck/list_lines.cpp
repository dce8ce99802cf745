#include "list_lines.h"

#include <algorithm>

#include "listfile/list_file.h"
#include "paths/file_probe.h"

namespace {

#define CTRL_Z 0x1A

// One line of the file in text mode (CR LF as LF, up to a Ctrl-Z), without
// its line feed.
struct TextLine {
    int line;
    std::string text;
    bool terminated;  // a line feed ends it
};

bool ReadWholeFile(LPCSTR path, std::string& bytes)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char block[4096];
    DWORD got = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, block, sizeof(block), &got, NULL)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        bytes.append(block, got);
    }
    CloseHandle(file);
    return ok;
}

// Splits the bytes into text lines as text mode reads them; a Ctrl-Z before
// the last byte is reported, as it hides what follows.
std::vector<TextLine> SplitTextLines(const std::string& bytes, Findings& findings)
{
    std::vector<TextLine> lines;
    TextLine current{1, "", false};
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == CTRL_Z) {
            if (i + 1 < bytes.size())
                findings.Add(FOUND_CTRL_Z, current.line,
                             "a Ctrl-Z ends the file here; the tool reads nothing after it");
            break;
        }
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;  // the LF that follows ends the line
        if (c == '\n') {
            current.terminated = true;
            lines.push_back(current);
            current = TextLine{current.line + 1, "", false};
            continue;
        }
        current.text += c;
    }
    if (!current.text.empty())
        lines.push_back(current);
    return lines;
}

bool IsBlankText(const std::string& text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\0')
            return false;
    return true;
}

// A NUL with text behind it inside one read of the line.
bool NulCutsPiece(const std::string& piece)
{
    size_t nul = piece.find('\0');
    return nul != std::string::npos && piece.find_first_not_of('\0', nul) != std::string::npos;
}

// The lines the reader is expected to deliver from one text line: reads of at
// most MAX_PATH - 1 characters, the one that meets the end of the file
// dropped, each cut at its first NUL, empty ones skipped.
void ExpectPieces(const TextLine& line, std::vector<ListPiece>& expected, Findings& findings)
{
    const size_t limit = MAX_PATH - 1;
    if (line.text.size() > limit)
        findings.Add(FOUND_LINE_CUT, line.line,
                     "the line has " + std::to_string(line.text.size()) +
                         " characters; the tool reads it as several lines of at most 259");

    size_t start = 0;
    for (;;) {
        size_t length = std::min(limit, line.text.size() - start);
        bool full = length == limit;
        if (!full && !line.terminated) {
            std::string dropped = line.text.substr(start);
            if (!IsBlankText(dropped))
                findings.Add(FOUND_LAST_LINE_UNREAD, line.line,
                             "the last line has no line feed, so the tool never reads it");
            return;
        }
        std::string piece = line.text.substr(start, length);
        if (NulCutsPiece(piece))
            findings.Add(FOUND_NUL_BYTE, line.line,
                         "a NUL byte ends the line early; the tool does not see the rest");
        piece.resize(piece.find('\0') == std::string::npos ? piece.size() : piece.find('\0'));
        if (!piece.empty())
            expected.push_back(ListPiece{line.line, piece});
        start += length;
        if (!full || (start == line.text.size() && line.terminated))
            return;
        if (start == line.text.size())
            return;  // a last read that stopped at the limit at the end of the file
    }
}

}  // namespace

int ReadListPieces(LPCSTR listPath, std::vector<ListPiece>& pieces, Findings& findings)
{
    std::string bytes;
    if (!FileExists(listPath) || !ReadWholeFile(listPath, bytes))
        return LIST_CANNOT_READ;

    std::vector<ListPiece> expected;
    for (const TextLine& line : SplitTextLines(bytes, findings))
        ExpectPieces(line, expected, findings);

    // What the tool acts on is what its reader delivers: the scan only numbers
    // those lines, and must agree with the reader line for line.
    ListFile list;
    if (!OpenListFile(list, listPath))
        return LIST_CANNOT_READ;
    CHAR line[MAX_PATH];
    size_t next = 0;
    int result = LIST_READ_OK;
    while (ReadListLine(list, line)) {
        if (next == expected.size() || expected[next].text != line) {
            result = LIST_OUT_OF_STEP;
            break;
        }
        pieces.push_back(expected[next++]);
    }
    CloseListFile(list);
    if (result == LIST_READ_OK && next != expected.size())
        result = LIST_OUT_OF_STEP;
    return result;
}
