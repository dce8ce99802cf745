// The list file as a read-only text stream, and its line reader.
#ifndef LSTINST_LIST_FILE_H
#define LSTINST_LIST_FILE_H

#include "platform/platform.h"

#define LIST_READ_BLOCK 4096

// An open list file read in text mode: CR LF arrives as LF, a lone CR stays,
// and Ctrl-Z (0x1A) ends the file.
struct ListFile {
    HANDLE file;
    BYTE block[LIST_READ_BLOCK];
    DWORD blockPos;
    DWORD blockLength;
    BOOL atEnd;  // a read has met the end of the file (or a read error)
};

// Opens `path` for reading, letting others read and write it meanwhile.
// Returns 1, or 0 when it cannot be opened.
int OpenListFile(ListFile& list, LPCSTR path);
void CloseListFile(ListFile& list);

// Delivers the next line that is not empty, without its line feed, in pieces
// of at most MAX_PATH - 1 characters. Returns 0 at the end of the file; the
// piece whose read meets the end is dropped, so a last line needs its line
// feed. A read error ends the file as well.
int ReadListLine(ListFile& list, CHAR (&line)[MAX_PATH]);

#endif
