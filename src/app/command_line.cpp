/*
 * Cuts the program name off a command line, then picks switch values out of the tail.
 * CommandLineTail returns a pointer into the caller's buffer, not a copy. FindText compares bytes
 * exactly, so WinMain upper-cases the tail before TakeSwitchValue looks for "/L" and "/D".
 */
#include "app/command_line.h"

LPSTR CommandLineTail(LPSTR commandLine)
{
    LPSTR p = commandLine;

    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            if (IsDBCSLeadByte((BYTE)*p) && p[1] != '\0')
                ++p;
            ++p;
        }
        if (*p == '"')
            ++p;
    } else {
        // Without the cast, bytes from 0x80 up could count as negative and end the name early.
        while ((BYTE)*p > ' ')
            ++p;
    }

    while (*p != '\0' && (BYTE)*p <= ' ')
        ++p;
    return p;
}

// Leftmost occurrence of `needle` in `haystack`, or NULL.
static LPCSTR FindText(LPCSTR haystack, LPCSTR needle)
{
    int needleLength = lstrlenA(needle);
    for (LPCSTR p = haystack; *p != '\0'; ++p) {
        int i = 0;
        while (i < needleLength && p[i] == needle[i])
            ++i;
        if (i == needleLength)
            return p;
    }
    return NULL;
}

int TakeSwitchValue(LPCSTR tail, LPCSTR name, CHAR (&value)[MAX_PATH])
{
    LPCSTR found = FindText(tail, name);
    if (found == NULL)
        return SWITCH_MISSING;

    LPCSTR start = found + lstrlenA(name);
    int length = 0;
    while (start[length] != '\0' && start[length] != ' ')
        ++length;

    ZeroMemory(value, sizeof(value));
    // 259 characters still fit, the zero fill supplying the terminator; 260 do not.
    if (length > MAX_PATH - 1)
        return SWITCH_TOO_LONG;
    for (int i = 0; i < length; ++i)
        value[i] = start[i];
    return SWITCH_FOUND;
}
