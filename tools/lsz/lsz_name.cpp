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

// Whether `rest`, what follows a device's letters, ends the name: Windows
// reads the name up to the first
// dot with trailing blanks dropped, so "CON .TXT" is CON.
bool EndsDeviceName(const char* rest)
{
    while (*rest == ' ')
        ++rest;
    return *rest == '\0' || *rest == '.';
}

// The numbered ports COM and LPT take a digit 0 to 9 or one of the
// superscript digits of Windows-1252 (0xB9, 0xB2, 0xB3).
bool IsPortNumber(unsigned char c)
{
    return (c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

// Whether `name` starts with `device`, ignoring ASCII letter case; *rest is
// what follows.
bool StartsWithDevice(const char* name, const char* device, const char** rest)
{
    int i = 0;
    while (device[i] != '\0' && FoldAscii(name[i]) == device[i])
        ++i;
    *rest = name + i;
    return device[i] == '\0';
}

// The names Windows opens as a device in place of a file, in any directory.
bool IsDeviceName(const char* name)
{
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    static const char* const kPorts[] = {"COM", "LPT"};
    const char* rest;
    for (const char* device : kDevices)
        if (StartsWithDevice(name, device, &rest) && EndsDeviceName(rest))
            return true;
    for (const char* port : kPorts)
        if (StartsWithDevice(name, port, &rest) && IsPortNumber((unsigned char)rest[0]) &&
            EndsDeviceName(rest + 1))
            return true;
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
