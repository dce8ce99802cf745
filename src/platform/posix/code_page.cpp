// The ANSI code page of the native layer: Windows-1252, as on a US or
// Western European Windows. Names on disk and text in logs are UTF-8.
#include <stdint.h>
#include <string.h>

#include "platform/posix/layer.h"
#include "winrules/win_names.h"

namespace layer {

// Eight bytes at a time, as names are checked on every lookup: ASCII is
// every byte's high bit clear.
bool IsAscii(const char* text, size_t length)
{
    uint64_t highBits = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        memcpy(&word, text + i, sizeof(word));
        highBits |= word;
    }
    if (i + 4 <= length) {  // names are short: most of one is its tail
        uint32_t word;
        memcpy(&word, text + i, sizeof(word));
        highBits |= word;
        i += 4;
    }
    for (; i < length; ++i)
        highBits |= (unsigned char)text[i];
    return (highBits & 0x8080808080808080ull) == 0;
}

// ASCII is spelled alike in both, and most names are ASCII: copied whole.
std::string AnsiToUtf8(const char* ansi)
{
    size_t length = strlen(ansi);
    if (IsAscii(ansi, length))
        return std::string(ansi, length);
    std::string out;
    for (const unsigned char* p = (const unsigned char*)ansi; *p != 0; ++p) {
        char utf8[3];
        out.append(utf8, Windows1252ToUtf8(*p, utf8));
    }
    return out;
}

namespace {

// A byte that starts no whole sequence becomes '?', as WideCharToMultiByte's
// default character; so does a character the page lacks, unless `bestFit`
// and Windows has a byte for it. A character beyond the Basic Multilingual
// Plane is two UTF-16 units, and Windows gives a '?' for each.
std::string Utf8ToWindows1252Text(const std::string& utf8, bool bestFit)
{
    if (IsAscii(utf8.data(), utf8.size()))
        return utf8;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned codePoint = 0;
        int length = DecodeUtf8(utf8.data() + i, utf8.size() - i, &codePoint);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        int byte = UnicodeToWindows1252(codePoint);
        if (byte < 0 && bestFit)
            byte = BestFitWindows1252(codePoint);
        out += byte >= 0 ? std::string(1, (char)byte) : codePoint > 0xFFFF ? "??" : "?";
        i += (size_t)length;
    }
    return out;
}

}  // namespace

std::string Utf8ToAnsi(const std::string& utf8)
{
    return Utf8ToWindows1252Text(utf8, true);
}

std::string Utf8ToAnsiExact(const std::string& utf8)
{
    return Utf8ToWindows1252Text(utf8, false);
}

}  // namespace layer
