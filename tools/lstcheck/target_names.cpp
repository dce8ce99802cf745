/*
 * Compares and tests path names by text alone, without asking the file system. Paths are first
 * brought to one spelling by ComparablePath, and containment is then a plain prefix test on the
 * results. The other tests look at the name as written, and both slashes count as separators
 * throughout.
 */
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
    // A drive keeps its letter and colon, and the rest is joined from the root: "c:a" and "C:\a"
    // both give "C:\A".
    if (path.size() >= 2 && path[1] == ':') {
        joined = std::string(1, UpperAscii(path[0])) + ":";
        start = 2;
    }
    std::vector<std::string> kept;
    std::string part;
    // The loop runs one step past the end so that the last component is closed like the others.
    for (size_t i = start; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) {
            part += (char)UpperWindows1252((unsigned char)path[i]);
            continue;
        }
        // Tested before the trimming below, which would empty "..". At the root there is nothing
        // to take out, so it is ignored: "C:\..\a.\b" gives "C:\A\B".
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

char RefusedTargetChar(const std::string& target)
{
    for (char c : target)
        if (!IsSeparator(c) && IsForbiddenNameChar((unsigned char)c))
            return c;
    return '\0';
}

std::string CharName(char c)
{
    if (c == '\t')
        return "a tab";
    // Without the cast a byte from 0x80 up could be negative where char is signed, and would pass
    // for a control character.
    if ((unsigned char)c < 0x20)
        return "the control character " + std::to_string((unsigned char)c);
    return std::string("'") + c + "'";
}

bool IsRootedTarget(const std::string& target)
{
    return !target.empty() && IsSeparator(target[0]);
}

bool IsConsoleName(const std::string& name)
{
    // Windows reads a device name up to its first dot, trailing blanks dropped.
    std::string base = name.substr(0, name.find('.'));
    base.resize(TrimmedNameLength(base.c_str(), base.size()));
    for (char& c : base)
        c = UpperAscii(c);
    return base == "CON" || base == "CONIN$" || base == "CONOUT$";
}

std::string FolderPart(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? "" : path.substr(0, cut);
}

bool IsBelowFolder(const std::string& path, const std::string& folder)
{
    std::string inside = ComparablePath(path);
    std::string top = ComparablePath(folder);
    // The added backslash keeps "C:\WINDOWS" from counting as inside "C:\WIN".
    return inside == top || inside.compare(0, top.size() + 1, top + "\\") == 0;
}
