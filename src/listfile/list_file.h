// The list file as a read-only text stream, and its line reader.
#ifndef LSTINST_LIST_FILE_H
#define LSTINST_LIST_FILE_H

#include "platform/platform.h"

#define LIST_READ_BLOCK 4096

struct ListFile;
// Called with every piece the reader reads, the empty ones it skips and the
// one dropped at the end included, before its NUL and LF are looked at.
typedef void (*ListPieceSeen)(void* context, const ListFile& list, const CHAR* piece);

// An open list file read in text mode: CR LF arrives as LF, a lone CR stays,
// and Ctrl-Z (0x1A) ends the file.
struct ListFile {
    HANDLE file;
    BYTE block[LIST_READ_BLOCK];
    DWORD blockPos;
    DWORD blockLength;
    BOOL atEnd;  // a read has met the end of the file (or a read error)
    // Where the reading stands, for a reader that reports on the file's lines
    // (the tool itself does not look at these):
    int nextLine;             // the file line (from 1) the next character belongs to
    int pieceLine;            // the file line of the piece ReadListLine last read
    int pieceLength;          // characters that piece read, its LF and any NUL included
    BOOL pieceEndsLine;       // that piece ended with its line's LF
    DWORD consumed;           // bytes of the file taken so far, CR LF as two
    BOOL ctrlZ;               // a Ctrl-Z ended the file (at byte `consumed`)
    ListPieceSeen pieceSeen;  // NULL unless a reader set it after the open
    void* pieceSeenContext;
};

// Opens `path` for reading, letting others read and write it meanwhile.
// Returns 1, or 0 when it cannot be opened.
int OpenListFile(ListFile& list, LPCSTR path);
void CloseListFile(ListFile& list);

// Delivers the next line that is not empty, without its line feed, in pieces
// of at most MAX_PATH - 1 characters; `pieceLine` says which file line it
// came from. Returns 0 at the end of the file; the
// piece whose read meets the end is dropped, so a last line needs its line
// feed. A read error ends the file as well.
int ReadListLine(ListFile& list, CHAR (&line)[MAX_PATH]);

#endif
