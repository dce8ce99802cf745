#include "winrules/json_escape.h"

#include "winrules/win_names.h"

static const char kHexDigits[] = "0123456789abcdef";

int JsonEscapeWindows1252(unsigned char c, char (&escaped)[JSON_ESCAPE_MAX])
{
    if (c == '"' || c == '\\') {
        escaped[0] = '\\';
        escaped[1] = (char)c;
        return 2;
    }
    if (c >= 0x20 && c < 0x7F) {
        escaped[0] = (char)c;
        return 1;
    }
    unsigned unit = Windows1252ToUnicode(c);
    escaped[0] = '\\';
    escaped[1] = 'u';
    // Highest digit first, by shifts of 12, 8, 4 and 0: 0x20AC gives 20ac.
    for (int i = 0; i < 4; ++i)
        escaped[2 + i] = kHexDigits[(unit >> (12 - 4 * i)) & 0xF];
    return JSON_ESCAPE_MAX;
}
