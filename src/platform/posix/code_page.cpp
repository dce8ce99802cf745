// The ANSI code page of the native layer: Windows-1252, as on a US or
// Western European Windows. Names on disk and text in logs are UTF-8.
#include "platform/posix/layer.h"

namespace layer {
namespace {

// Unicode code points of 0x80..0x9F; the five bytes Windows leaves undefined
// map to the C1 control of the same value, as MultiByteToWideChar does.
const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned CodePointOf(unsigned char c)
{
    return (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : c;
}

// The byte of `codePoint` in Windows-1252, or -1.
int AnsiByteOf(unsigned codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return (int)codePoint;
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string AnsiToUtf8(const char* ansi)
{
    std::string out;
    for (const unsigned char* p = (const unsigned char*)ansi; *p != 0; ++p)
        AppendUtf8(out, CodePointOf(*p));
    return out;
}

std::string Utf8ToAnsi(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = (unsigned char)utf8[i];
        unsigned cp;
        size_t length;
        if (lead < 0x80) {
            cp = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            length = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        bool valid = i + length <= utf8.size();
        for (size_t k = 1; valid && k < length; ++k) {
            unsigned char trail = (unsigned char)utf8[i + k];
            valid = (trail & 0xC0) == 0x80;
            cp = (cp << 6) | (trail & 0x3F);
        }
        int byte = valid ? AnsiByteOf(cp) : -1;
        out += byte >= 0 ? (char)byte : '?';
        i += valid ? length : 1;
    }
    return out;
}

unsigned char AnsiUpper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: break;
    }
    if (c >= 0xE0 && c != 0xF7)
        return (unsigned char)(c - 0x20);
    return c;
}

}  // namespace layer
