/*
 * Converts names between the host's UTF-8 and the medium's Windows-1252, and tests them against
 * the Windows naming rules. The tests and the upper-casing work on Windows-1252 bytes, so a host
 * name has to pass Utf8ToAnsi first.
 */
#include "medium_names.h"

#include "winrules/win_names.h"

namespace {

struct ToolString {
    int id;
    const char* text;
};

// The macro turns each entry of strings.def into a table row, keeping the id and the text and
// dropping the name.
const ToolString kToolStrings[] = {
#define LSTINST_TEXT(id, name, text) {id, text},
#include "strings.def"
#undef LSTINST_TEXT
};

}  // namespace

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi)
{
    ansi.clear();
    for (size_t i = 0; i < utf8.size();) {
        int byte = -1;
        int length = Utf8ToWindows1252(utf8.data() + i, utf8.size() - i, &byte);
        // On failure `ansi` holds the part converted so far, so callers must look at the result.
        if (length == 0 || byte < 0)
            return false;
        ansi += (char)byte;
        i += (size_t)length;
    }
    return true;
}

std::string AnsiToUtf8(const std::string& ansi)
{
    std::string out;
    for (unsigned char c : ansi) {
        // Three bytes are enough for any Windows-1252 character: the euro sign, byte 0x80, becomes
        // E2 82 AC.
        char utf8[3];
        out.append(utf8, Windows1252ToUtf8(c, utf8));
    }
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
    // An unknown id gives an empty string.
    for (const ToolString& s : kToolStrings)
        if (s.id == id)
            return s.text;
    return std::string();
}
