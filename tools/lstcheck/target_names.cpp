#include "target_names.h"

#include <vector>

namespace {

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string TrimTrailing(std::string text, const char* chars)
{
    size_t end = text.find_last_not_of(chars);
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

std::string LastComponent(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsDeviceName(const std::string& name)
{
    // Windows looks at the name up to its first dot, blanks at its end left
    // out; what follows the dot does not matter.
    std::string base =
        TrimTrailing(LastComponent(name).substr(0, LastComponent(name).find('.')), " ");
    for (char& c : base)
        c = UpperAscii(c);
    static const char* const kPlain[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kPlain)
        if (base == device)
            return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string ComparablePath(const std::string& path)
{
    std::string joined;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        joined = std::string(1, UpperAscii(path[0])) + ":";
        start = 2;
    }
    std::vector<std::string> kept;
    std::string part;
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) {
            part += UpperAscii(path[i]);
            continue;
        }
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (part != ".") {
            part = TrimTrailing(part, ". ");
            if (!part.empty())
                kept.push_back(part);
        }
        part.clear();
    }
    for (const std::string& p : kept)
        joined += "\\" + p;
    return joined;
}
