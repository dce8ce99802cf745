#include "runlog/json_text.h"

#include "winrules/win_names.h"

static const CHAR kHexDigits[] = "0123456789abcdef";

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

// The escaped form of one byte into `escaped`; its length.
static int EscapeByte(BYTE c, CHAR (&escaped)[7])
{
    unsigned unit = Windows1252ToUnicode(c);
    if (c == '"' || c == '\\') {
        escaped[0] = '\\';
        escaped[1] = (CHAR)c;
        return 2;
    }
    if (c >= 0x20 && c < 0x7F) {
        escaped[0] = (CHAR)c;
        return 1;
    }
    escaped[0] = '\\';
    escaped[1] = 'u';
    for (int i = 0; i < 4; ++i)
        escaped[2 + i] = kHexDigits[(unit >> (12 - 4 * i)) & 0xF];
    return 6;
}

int AppendJsonString(JsonText& out, LPCSTR text)
{
    if (!Fits(out, 2))
        return 0;
    Put(out, '"');
    out.limit -= 1;  // the closing quote's place
    for (LPCSTR p = text; *p != '\0'; ++p) {
        CHAR escaped[7];
        int count = EscapeByte((BYTE)*p, escaped);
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
