#include "winrules/win_names.h"

#include <string.h>

namespace {

// Code points of 0x80-0x9F; the undefined bytes map to themselves.
const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsPortNumber(unsigned char c)
{
    return (c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

// Whether `name` starts with the letters of `device` (capitals), in any
// ASCII letter case.
bool SpellsDevice(const char* name, const char* device)
{
    for (; *device != '\0'; ++name, ++device)
        if (UpperAscii(*name) != *device)
            return false;
    return true;
}

// The length of what Windows reads of a name as a device's: up to its first
// dot, trailing blanks dropped; 0 once it is past 7, the longest device's.
size_t DeviceBaseLength(const char* name)
{
    size_t length = 0;
    for (size_t i = 0; name[i] != '\0' && name[i] != '.'; ++i) {
        if (name[i] != ' ')
            length = i + 1;
        if (length > 7)
            return 0;
    }
    return length;
}

// The two rules kWindows1252Bytes holds, as win_names.h tells them:
// UpperWindows1252 and IsForbiddenNameChar.
constexpr unsigned char CapitalOf(unsigned char c)
{
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: break;
    }
    if (c >= 0xE0 && c != 0xF7)
        return (unsigned char)(c - 0x20);
    return (unsigned char)UpperAscii((char)c);
}

constexpr bool IsForbiddenInName(unsigned char c)
{
    switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*': return true;
    default: return c < 0x20;
    }
}

constexpr Windows1252Bytes TabulateBytes()
{
    Windows1252Bytes bytes{};
    for (int c = 0; c < 256; ++c) {
        bytes.upper[c] = CapitalOf((unsigned char)c);
        bytes.forbiddenInName[c] = IsForbiddenInName((unsigned char)c);
    }
    return bytes;
}

}  // namespace

// Filled in by the compiler: no code runs to set it up.
constexpr Windows1252Bytes kWindows1252Bytes = TabulateBytes();

bool SameWindowsName(const char* a, const char* b)
{
    for (; *a != '\0' || *b != '\0'; ++a, ++b)
        if (UpperWindows1252((unsigned char)*a) != UpperWindows1252((unsigned char)*b))
            return false;
    return true;
}

unsigned Windows1252ToUnicode(unsigned char c)
{
    return (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : c;
}

int UnicodeToWindows1252(unsigned codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return (int)codePoint;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == codePoint)
            return 0x80 + i;
    return -1;
}

int Windows1252ToUtf8(unsigned char c, char (&utf8)[3])
{
    unsigned cp = Windows1252ToUnicode(c);
    if (cp < 0x80) {
        utf8[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        utf8[0] = (char)(0xC0 | (cp >> 6));
        utf8[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    utf8[0] = (char)(0xE0 | (cp >> 12));
    utf8[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = (char)(0x80 | (cp & 0x3F));
    return 3;
}

// The length of the UTF-8 sequence that `lead` starts, or 0 for a byte that
// starts none.
static size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

int DecodeUtf8(const char* utf8, size_t length, unsigned* codePoint)
{
    unsigned char lead = (unsigned char)utf8[0];
    size_t count = Utf8SequenceLength(lead);
    if (count == 0 || count > length)
        return 0;
    unsigned cp = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) {
        unsigned char trail = (unsigned char)utf8[k];
        if ((trail & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (trail & 0x3F);
    }
    *codePoint = cp;
    return (int)count;
}

int Utf8ToWindows1252(const char* utf8, size_t length, int* byte)
{
    unsigned cp = 0;
    int count = DecodeUtf8(utf8, length, &cp);
    if (count != 0)
        *byte = UnicodeToWindows1252(cp);
    return count;
}

bool IsWindowsDeviceName(const char* name)
{
    // Most names are told by their first two letters, before their length.
    char second;
    switch (UpperAscii(name[0])) {
    case 'A': second = 'U'; break;  // AUX
    case 'C': second = 'O'; break;  // CON, CONIN$, CONOUT$, COM
    case 'L': second = 'P'; break;  // LPT
    case 'N': second = 'U'; break;  // NUL
    case 'P': second = 'R'; break;  // PRN
    default: return false;
    }
    if (UpperAscii(name[1]) != second)
        return false;
    switch (DeviceBaseLength(name)) {
    case 3:
        return SpellsDevice(name, "CON") || SpellsDevice(name, "PRN") ||
               SpellsDevice(name, "AUX") || SpellsDevice(name, "NUL");
    case 4:
        return (SpellsDevice(name, "COM") || SpellsDevice(name, "LPT")) &&
               IsPortNumber((unsigned char)name[3]);
    case 6: return SpellsDevice(name, "CONIN$");
    case 7: return SpellsDevice(name, "CONOUT$");
    default: return false;
    }
}

size_t TrimmedNameLength(const char* name, size_t length)
{
    while (length > 0 && (name[length - 1] == '.' || name[length - 1] == ' '))
        --length;
    return length;
}

int JoinWindowsPath(char* out, size_t outSize, const char* directory, const char* name)
{
    size_t directoryLength = strlen(directory);
    size_t nameLength = strlen(name);
    size_t separator =
        (directoryLength > 0 && nameLength > 0 && directory[directoryLength - 1] != '\\') ? 1 : 0;
    if (directoryLength + separator + nameLength >= outSize) {
        if (outSize > 0)
            out[0] = '\0';
        return 0;
    }
    memcpy(out, directory, directoryLength);
    if (separator)
        out[directoryLength] = '\\';
    memcpy(out + directoryLength + separator, name, nameLength);
    out[directoryLength + separator + nameLength] = '\0';
    return 1;
}
