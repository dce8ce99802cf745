// The ANSI code page of the native layer: Windows-1252, as on a US or
// Western European Windows. Names on disk and text in logs are UTF-8.
#include "platform/posix/layer.h"

namespace layer {
namespace {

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
        AppendUtf8(out, Windows1252ToUnicode(*p));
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
        int byte = valid ? UnicodeToWindows1252(cp) : -1;
        out += byte >= 0 ? (char)byte : '?';
        i += valid ? length : 1;
    }
    return out;
}

}  // namespace layer
