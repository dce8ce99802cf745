#include "medium_names.h"

#include "winrules/win_names.h"

namespace {

struct ToolString {
    int id;
    const char* text;
};

const ToolString kToolStrings[] = {
#define LSTINST_TEXT(id, name, text) {id, text},
#include "strings.def"
#undef LSTINST_TEXT
};

void AppendUtf8(unsigned codePoint, std::string& out)
{
    if (codePoint < 0x80) {
        out += (char)codePoint;
    } else if (codePoint < 0x800) {
        out += (char)(0xC0 | (codePoint >> 6));
        out += (char)(0x80 | (codePoint & 0x3F));
    } else {
        out += (char)(0xE0 | (codePoint >> 12));
        out += (char)(0x80 | ((codePoint >> 6) & 0x3F));
        out += (char)(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi)
{
    ansi.clear();
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : -1;
        if (extra < 0 || i + (size_t)extra >= utf8.size())
            return false;
        unsigned codePoint = extra == 0 ? c : c & (extra == 1 ? 0x1F : 0x0F);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = (unsigned char)utf8[i + (size_t)k];
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        int byte = UnicodeToWindows1252(codePoint);
        if (byte < 0)
            return false;
        ansi += (char)byte;
        i += (size_t)extra + 1;
    }
    return true;
}

std::string AnsiToUtf8(const std::string& ansi)
{
    std::string out;
    for (unsigned char c : ansi)
        AppendUtf8(Windows1252ToUnicode(c), out);
    return out;
}

std::string UpperAnsi(const std::string& ansi)
{
    std::string out = ansi;
    for (char& c : out)
        c = (char)UpperWindows1252((unsigned char)c);
    return out;
}

const char* WhyNotWindowsName(const std::string& ansi)
{
    if (ansi.empty())
        return "an empty name";
    if (ansi.size() > 255)
        return "more than 255 characters";
    for (unsigned char c : ansi)
        if (IsForbiddenNameChar(c))
            return "a character Windows forbids in names (control characters, < > : \" / \\ | ? *)";
    if (TrimmedNameLength(ansi.c_str(), ansi.size()) != ansi.size())
        return "dots or blanks at its end, which Windows drops";
    if (IsWindowsDeviceName(ansi.c_str()))
        return "a device name";
    return NULL;
}

std::string ToolText(int id)
{
    for (const ToolString& s : kToolStrings)
        if (s.id == id)
            return s.text;
    return std::string();
}
