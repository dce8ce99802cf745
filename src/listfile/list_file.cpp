#include "listfile/list_file.h"

#define TEXT_END (-1)
#define CTRL_Z 0x1A

int OpenListFile(ListFile& list, LPCSTR path)
{
    list.file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    list.blockPos = 0;
    list.blockLength = 0;
    list.atEnd = FALSE;
    list.nextLine = 1;
    list.pieceLine = 1;
    list.pieceLength = 0;
    list.pieceEndsLine = FALSE;
    list.consumed = 0;
    list.ctrlZ = FALSE;
    list.pieceSeen = NULL;
    list.pieceSeenContext = NULL;
    return list.file != INVALID_HANDLE_VALUE;
}

void CloseListFile(ListFile& list)
{
    CloseHandle(list.file);
    list.file = INVALID_HANDLE_VALUE;
}

// Next byte of the file, refilling the block; TEXT_END at the end or on a
// read error.
static int PeekRawByte(ListFile& list)
{
    if (list.blockPos == list.blockLength) {
        DWORD got = 0;
        list.blockPos = 0;
        list.blockLength = 0;
        if (!ReadFile(list.file, list.block, LIST_READ_BLOCK, &got, NULL) || got == 0)
            return TEXT_END;
        list.blockLength = got;
    }
    return list.block[list.blockPos];
}

// Next character in text mode; TEXT_END at the end, which sets list.atEnd
// (ReadListLine reads no further once it is set).
static int GetTextChar(ListFile& list)
{
    int c = PeekRawByte(list);
    if (c == TEXT_END || c == CTRL_Z) {
        list.atEnd = TRUE;
        list.ctrlZ = c == CTRL_Z;
        return TEXT_END;
    }
    ++list.blockPos;
    ++list.consumed;

    if (c == '\r' && PeekRawByte(list) == '\n') {
        ++list.blockPos;
        ++list.consumed;
        c = '\n';
    }
    if (c == '\n')
        ++list.nextLine;
    return c;
}

// CR, LF and Ctrl-Z, the bytes text mode does not pass as they are; told
// apart from the rest by one test, as all three are controls.
static int IsTextModeControl(BYTE c)
{
    return c < 0x20 && (c == '\r' || c == '\n' || c == CTRL_Z);
}

// Whether one of the four bytes of `word` is a control (below 0x20):
// subtracting 0x20 from each byte sets a top bit that was clear only in such
// a byte or, by its borrow, above one. Lines are mostly text, so they are
// tested four bytes at a time.
static int HoldsControl(DWORD word)
{
    return ((word - 0x20202020u) & ~word & 0x80808080u) != 0;
}

// Copies the bytes text mode passes as they are from the block into `line`,
// from `length` up to `limit`, counting them as GetTextChar does; returns the
// new length. Most of a line goes this way, without a call per character.
static int TakePlainBytes(ListFile& list, CHAR* line, int length, int limit)
{
    const BYTE* from = list.block + list.blockPos;
    DWORD most = list.blockLength - list.blockPos;
    if (most > (DWORD)(limit - length))
        most = (DWORD)(limit - length);
    DWORD count = 0;
    for (DWORD word; count + 4 <= most; count += 4) {
        CopyMemory(&word, from + count, 4);
        if (HoldsControl(word))
            break;
    }
    while (count < most && !IsTextModeControl(from[count]))
        ++count;
    CopyMemory(line + length, from, count);
    list.blockPos += count;
    list.consumed += count;
    return length + (int)count;
}

int ReadListLine(ListFile& list, CHAR (&line)[MAX_PATH])
{
    for (;;) {
        list.pieceLength = 0;
        if (list.atEnd)
            return 0;

        list.pieceLine = list.nextLine;
        int length = 0;
        for (;;) {
            length = TakePlainBytes(list, line, length, MAX_PATH - 1);
            if (length == MAX_PATH - 1)
                break;
            int c = GetTextChar(list);
            if (c == TEXT_END)
                break;
            line[length++] = (CHAR)c;
            if (c == '\n')
                break;
        }
        line[length] = '\0';
        list.pieceLength = length;
        list.pieceEndsLine = length > 0 && line[length - 1] == '\n';
        if (list.pieceSeen != NULL)
            list.pieceSeen(list.pieceSeenContext, list, line);

        if (list.atEnd)
            return 0;

        // A NUL inside the piece ends the line there.
        length = lstrlenA(line);
        if (length > 0 && line[length - 1] == '\n')
            line[--length] = '\0';
        if (length > 0)
            return 1;
    }
}
