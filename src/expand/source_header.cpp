#include "expand/source_header.h"

// Reads up to `size` bytes, as many calls as it takes; returns how many came.
static DWORD ReadUpTo(HANDLE file, BYTE* buffer, DWORD size)
{
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + total, size - total, &got, NULL) || got == 0)
            break;
        total += got;
    }
    return total;
}

int ReadSourceHeader(LPCSTR sourcePath, DWORD* expandedLength)
{
    // Others may read and write the source meanwhile, as LZ32's own open lets them.
    HANDLE file = CreateFileA(sourcePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return SOURCE_NOT_COMPRESSED;
    int kind = ReadOpenSourceHeader(file, expandedLength);
    CloseHandle(file);
    return kind;
}

int IsShortExpansion(int kind, DWORD expandedLength, LONG copied)
{
    return kind == SOURCE_COMPRESSED && copied >= 0 && (DWORD)copied < expandedLength;
}

int ReadOpenSourceHeader(HANDLE file, DWORD* expandedLength)
{
    BYTE header[SZDD_HEADER_SIZE];
    DWORD got = ReadUpTo(file, header, sizeof(header));

    SzddHeader read = ReadSzddHeader(header, got);
    if (!read.signature)
        return SOURCE_NOT_COMPRESSED;
    if (!read.complete || read.mode != SZDD_MODE_A)
        return SOURCE_DAMAGED;
    *expandedLength = read.length;
    return SOURCE_COMPRESSED;
}
