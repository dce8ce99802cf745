/*
 * Tests for a file in two ways that can disagree: opening it, or searching its folder.
 */
#include "paths/file_probe.h"

// Any file that can be read counts, whatever its attributes.
#define PROBE_ATTRIBUTES                                                        \
    (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | \
     FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_COMPRESSED)

int FileExists(LPCSTR path)
{
    SECURITY_ATTRIBUTES security;
    security.nLength = sizeof(security);
    security.lpSecurityDescriptor = NULL;
    security.bInheritHandle = TRUE;

    // Only read sharing is offered, so a file that another process holds open for writing counts
    // as absent here, while FileIsListed can still find it.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING,
                              PROBE_ATTRIBUTES, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}

int FileIsListed(LPCSTR path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return 1;
}
