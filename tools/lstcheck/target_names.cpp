#include "target_names.h"

#include <vector>

#include "winrules/win_names.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

std::string LastComponent(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsDeviceName(const std::string& name)
{
    return IsWindowsDeviceName(LastComponent(name).c_str());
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
            part += (char)UpperWindows1252((unsigned char)path[i]);
            continue;
        }
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (part != ".") {
            part.resize(TrimmedNameLength(part.c_str(), part.size()));
            if (!part.empty())
                kept.push_back(part);
        }
        part.clear();
    }
    for (const std::string& p : kept)
        joined += "\\" + p;
    return joined;
}
