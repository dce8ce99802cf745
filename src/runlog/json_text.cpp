/*
 * Builds JSON text in a caller's buffer by moving one offset, length, towards limit. The appends
 * check their room through Fits first, since Put itself checks nothing. No terminating zero is
 * written here, so length alone marks the end.
 */
#include "runlog/json_text.h"

#include "winrules/json_escape.h"

void StartJsonText(JsonText& out, LPSTR buffer, int limit)
{
    out.text = buffer;
    out.length = 0;
    out.limit = limit;
}

static int Fits(const JsonText& out, int count)
{
    return out.length + count <= out.limit;
}

static void Put(JsonText& out, CHAR c)
{
    out.text[out.length++] = c;
}

int AppendJsonRaw(JsonText& out, LPCSTR raw)
{
    int count = lstrlenA(raw);
    if (!Fits(out, count))
        return 0;
    for (int i = 0; i < count; ++i)
        Put(out, raw[i]);
    return 1;
}

int AppendJsonString(JsonText& out, LPCSTR text)
{
    if (!Fits(out, 2))
        return 0;
    Put(out, '"');
    // With length 4 and limit 10, the opening quote leaves length 5 and limit 9: four places for
    // escapes, and offset 9 kept free.
    out.limit -= 1;  // the closing quote's place
    for (LPCSTR p = text; *p != '\0'; ++p) {
        CHAR escaped[JSON_ESCAPE_MAX];
        int count = JsonEscapeWindows1252((BYTE)*p, escaped);
        if (!Fits(out, count))
            break;
        for (int i = 0; i < count; ++i)
            Put(out, escaped[i]);
    }
    out.limit += 1;
    Put(out, '"');
    return 1;
}

int AppendJsonNumber(JsonText& out, DWORD value)
{
    CHAR digits[10];
    int count = 0;
    // Digits come out lowest first, so 407 is stored as 7, 0, 4 and copied from the end.
    do {
        digits[count++] = (CHAR)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (!Fits(out, count))
        return 0;
    while (count > 0)
        Put(out, digits[--count]);
    return 1;
}
