#include "list_lines.h"

#include "listfile/list_file.h"

namespace {

#define LINE_LIMIT (MAX_PATH - 1)

// What the reader's pieces show of the file's lines, as it reads them.
struct LineWatch {
    Findings* findings;
    int line;    // the file line being measured
    int length;  // its characters so far, its LF left out
};

bool IsBlankText(const CHAR* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\0')
            return false;
    return true;
}

// A NUL with text behind it inside the piece.
bool NulCutsPiece(const CHAR* text, int length)
{
    int i = 0;
    while (i < length && text[i] != '\0')
        ++i;
    for (; i < length; ++i)
        if (text[i] != '\0')
            return true;
    return false;
}

void EndMeasuredLine(LineWatch& watch)
{
    if (watch.length > LINE_LIMIT)
        watch.findings->Add(FOUND_LINE_CUT, watch.line,
                            "the line has " + std::to_string(watch.length) +
                                " characters; the tool reads it as several lines of at most 259");
    watch.length = 0;
}

void SeePiece(void* context, const ListFile& list, const CHAR* piece)
{
    LineWatch& watch = *static_cast<LineWatch*>(context);
    int length = list.pieceLength - (list.pieceEndsLine ? 1 : 0);
    if (list.pieceLine != watch.line) {
        EndMeasuredLine(watch);
        watch.line = list.pieceLine;
    }
    watch.length += length;
    if (list.atEnd) {
        // The read that met the end of the file drops its piece.
        if (!IsBlankText(piece, length))
            watch.findings->Add(FOUND_LAST_LINE_UNREAD, list.pieceLine,
                                "the last line has no line feed, so the tool never reads it");
        return;
    }
    if (NulCutsPiece(piece, length))
        watch.findings->Add(FOUND_NUL_BYTE, list.pieceLine,
                            "a NUL byte ends the line early; the tool does not see the rest");
}

}  // namespace

bool ReadListPieces(LPCSTR listPath, std::vector<ListPiece>& pieces, Findings& findings)
{
    ListFile list;
    if (!OpenListFile(list, listPath))
        return false;
    LineWatch watch{&findings, 1, 0};
    list.pieceSeen = SeePiece;
    list.pieceSeenContext = &watch;
    CHAR line[MAX_PATH];
    while (ReadListLine(list, line))
        pieces.push_back(ListPiece{list.pieceLine, line});
    EndMeasuredLine(watch);
    // A Ctrl-Z as the very last byte, as old editors write it, hides nothing.
    if (list.ctrlZ && list.consumed + 1 < GetFileSize(list.file, NULL))
        findings.Add(FOUND_CTRL_Z, list.nextLine,
                     "a Ctrl-Z ends the file here; the tool reads nothing after it");
    CloseListFile(list);
    return true;
}
