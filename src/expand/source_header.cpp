#include "expand/source_header.h"

static const BYTE kSzddSignature[SZDD_SIGNATURE_SIZE] = {'S',  'Z',  'D',  'D',
                                                         0x88, 0xF0, 0x27, 0x33};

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

    BYTE header[SZDD_HEADER_SIZE];
    DWORD got = ReadUpTo(file, header, sizeof(header));
    CloseHandle(file);

    if (got < SZDD_SIGNATURE_SIZE)
        return SOURCE_NOT_COMPRESSED;
    for (int i = 0; i < SZDD_SIGNATURE_SIZE; i++)
        if (header[i] != kSzddSignature[i])
            return SOURCE_NOT_COMPRESSED;
    if (got < SZDD_HEADER_SIZE || header[8] != SZDD_MODE_A)
        return SOURCE_DAMAGED;

    *expandedLength = (DWORD)header[10] | (DWORD)header[11] << 8 | (DWORD)header[12] << 16 |
                      (DWORD)header[13] << 24;
    return SOURCE_COMPRESSED;
}
