#include "lsz_name.h"

#include "lsz_format.h"

namespace {

char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// Letter case as Windows file systems fold it in Windows-1252: ASCII, the
// accented letters 0xE0-0xFE (not 0xF7, the division sign), and the four
// letters whose capitals lie in 0x80-0x9F.
unsigned char FoldWindows1252(unsigned char c)
{
    if (c >= 0xE0 && c != 0xF7 && c != 0xFF)
        return (unsigned char)(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return (unsigned char)FoldAscii((char)c);
    }
}

bool IsForbiddenByte(unsigned char c)
{
    if (c < 0x20 || c == 0x7F)
        return true;
    for (const char* p = "\\/:*?\"<>|"; *p != '\0'; ++p)
        if (c == (unsigned char)*p)
            return true;
    return false;
}

// The part before the first dot, compared against the devices Windows opens
// in place of a file of that name in any directory.
bool IsDeviceName(const char* name)
{
    static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$",
                                           "COM1", "COM2", "COM3", "COM4", "COM5",   "COM6",
                                           "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",   "LPT9"};
    for (const char* device : kDevices) {
        int i = 0;
        while (device[i] != '\0' && FoldAscii(name[i]) == device[i])
            ++i;
        if (device[i] == '\0' && (name[i] == '\0' || name[i] == '.'))
            return true;
    }
    return false;
}

}  // namespace

int LszNameLength(const char* field, size_t fieldSize)
{
    for (size_t i = 0; i < fieldSize; ++i)
        if (field[i] == '\0')
            return (int)i;
    return -1;
}

bool LszIsPlainName(const char* name)
{
    int length = 0;
    for (; name[length] != '\0'; ++length) {
        if (length >= LSZ_MAX_NAME_LENGTH || IsForbiddenByte((unsigned char)name[length]))
            return false;
        if (name[length] == '.' && name[length + 1] == '.')
            return false;
    }
    if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ')
        return false;
    return !IsDeviceName(name);
}

bool LszSameName(const char* a, const char* b)
{
    for (; *a != '\0' || *b != '\0'; ++a, ++b)
        if (FoldWindows1252((unsigned char)*a) != FoldWindows1252((unsigned char)*b))
            return false;
    return true;
}
