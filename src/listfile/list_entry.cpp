#include "listfile/list_entry.h"

#include "winrules/win_names.h"

static int IsNameSeparator(CHAR c)
{
    return c == ' ' || c == '\t' || c == '=';
}

// Copies [start, end) into a field of `width` bytes; 0 when it does not fit.
static int StoreToken(LPSTR field, int width, LPCSTR start, LPCSTR end)
{
    if (end - start > width - 1)
        return 0;
    CopyMemory(field, start, end - start);
    return 1;
}

// A word that only a blank ends; the blank after it is consumed.
static LPCSTR TakeBlankSeparatedWord(LPCSTR p, LPCSTR* start)
{
    while (*p == ' ')
        ++p;
    *start = p;
    while (*p != '\0' && *p != ' ')
        ++p;
    return p;
}

int ParseListEntry(LPCSTR line, LPSTR source, LPSTR target, int width)
{
    ZeroMemory(source, width);
    ZeroMemory(target, width);

    // The source name: blanks, tabs and equals signs separate it.
    LPCSTR p = line;
    while (IsNameSeparator(*p))
        ++p;
    LPCSTR start = p;
    while (*p != '\0' && !IsNameSeparator(*p))
        ++p;
    if (!StoreToken(source, width, start, p))
        return 0;
    if (*p != '\0')
        ++p;

    // The middle word, dropped; from here on only blanks separate.
    p = TakeBlankSeparatedWord(p, &start);
    if (*p != '\0')
        ++p;

    p = TakeBlankSeparatedWord(p, &start);
    if (!StoreToken(target, width, start, p))
        return 0;

    for (LPSTR c = source; *c != '\0'; ++c)
        *c = UpperAscii(*c);
    return 1;
}

int IsExtractorEntry(LPCSTR sourceName)
{
    static const CHAR kMark[] = ".LSZ";
    for (LPCSTR p = sourceName; *p != '\0'; ++p) {
        int i = 0;
        while (kMark[i] != '\0' && p[i] == kMark[i])
            ++i;
        if (kMark[i] == '\0')
            return 1;
    }
    return 0;
}

int IsHeaderLine(LPCSTR line, LPCSTR header)
{
    while (*line != '\0' && UpperAscii(*line) == UpperAscii(*header)) {
        ++line;
        ++header;
    }
    return *line == '\0' && *header == '\0';
}
