// Windows paths on the Linux file system, laid out as a Wine prefix: drive X:
// is <prefix>/dosdevices/x:, a link or a folder. Lookups ignore letter case
// as Windows file systems do; names are kept as created.
#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/layer.h"

namespace layer {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDirectory(const std::string& host)
{
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& host)
{
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
}

void MakeDirectories(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0777);
    }
}

std::string DefaultPrefix()
{
    if (const char* prefix = getenv("WINEPREFIX"); prefix != NULL && *prefix != '\0')
        return prefix;
    std::string data;
    if (const char* xdg = getenv("XDG_DATA_HOME"); xdg != NULL && *xdg != '\0') {
        data = xdg;
    } else {
        const char* home = getenv("HOME");
        if (home == NULL || *home == '\0') {
            const passwd* user = getpwuid(getuid());
            home = user != NULL ? user->pw_dir : "/tmp";
        }
        data = std::string(home) + "/.local/share";
    }
    return data + "/lstinst";
}

// The host folder behind a drive letter's root, or "" when the drive is not
// mapped.
std::string DriveRoot(char letter)
{
    char lower = (char)(letter | 0x20);
    if (lower < 'a' || lower > 'z')
        return "";
    std::string link = PrefixDir() + "/dosdevices/" + lower + ":";
    return IsDirectory(link) ? link : "";
}

// Characters Windows refuses in a file name.
bool IsValidNameComponent(const std::string& name)
{
    for (unsigned char c : name) {
        if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
            c == '*')
            return false;
    }
    return true;
}

bool SameNameIgnoringCase(const std::string& ansiA, const std::string& ansiB)
{
    if (ansiA.size() != ansiB.size())
        return false;
    for (size_t i = 0; i < ansiA.size(); ++i) {
        if (AnsiUpper((unsigned char)ansiA[i]) != AnsiUpper((unsigned char)ansiB[i]))
            return false;
    }
    return true;
}

// The entry of `dir` that is named `ansiName` apart from letter case, or "".
std::string FindEntry(const std::string& dir, const std::string& ansiName)
{
    std::string exact = AnsiToUtf8(ansiName.c_str());
    if (Exists(dir + "/" + exact))
        return exact;
    DIR* listing = opendir(dir.c_str());
    if (listing == NULL)
        return "";
    std::string match;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string ansi = Utf8ToAnsi(name);
        if (AnsiToUtf8(ansi.c_str()) == name && SameNameIgnoringCase(ansi, ansiName)) {
            match = name;
            break;
        }
    }
    closedir(listing);
    return match;
}

// Windows drops a single trailing dot from a path's components, and every
// trailing dot and blank from its last one: "README." names README.
std::string TrimmedComponent(const std::string& name, bool last)
{
    if (name == "." || name == "..")
        return name;
    if (last) {
        size_t end = name.find_last_not_of(". ");
        return end == std::string::npos ? name : name.substr(0, end + 1);
    }
    if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.')
        return name.substr(0, name.size() - 1);
    return name;
}

// Splits `text` at \ and / into components, dropping empty ones and ".",
// and applying ".." without climbing above the first component. Components
// typed by the caller (`trim`) are trimmed as Windows trims them.
void AppendComponents(const char* text, std::vector<std::string>& parts, bool trim)
{
    std::string current;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            if (trim)
                current = TrimmedComponent(current, *p == '\0');
            if (current == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!current.empty() && current != ".") {
                parts.push_back(current);
            }
            current.clear();
            if (*p == '\0')
                break;
        } else {
            current += *p;
        }
    }
}

bool StartsWithDrive(const char* path)
{
    char lower = (char)(path[0] | 0x20);
    return lower >= 'a' && lower <= 'z' && path[1] == ':';
}

std::string RealPath(const std::string& host)
{
    char resolved[PATH_MAX];
    if (realpath(host.c_str(), resolved) != NULL)
        return resolved;
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return host;
    return RealPath(host.substr(0, slash)) + host.substr(slash);
}

}  // namespace

const std::string& PrefixDir()
{
    static const std::string prefix = [] {
        std::string dir = DefaultPrefix();
        MakeDirectories(dir + "/dosdevices");
        MakeDirectories(dir + "/drive_c/windows/system32");
        std::string c = dir + "/dosdevices/c:";
        std::string z = dir + "/dosdevices/z:";
        if (!Exists(c) && symlink("../drive_c", c.c_str()) != 0)
            MakeDirectories(c);
        if (!Exists(z))
            (void)!symlink("/", z.c_str());
        return dir;
    }();
    return prefix;
}

bool ToHostPath(LPCSTR winPath, Lookup lookup, std::string& host, DWORD* error)
{
    *error = ERROR_PATH_NOT_FOUND;
    if (winPath == NULL || *winPath == '\0')
        return false;
    if (IsSeparator(winPath[0]) && IsSeparator(winPath[1]))
        return false;  // UNC names have no place in a prefix

    char drive;
    std::vector<std::string> parts;
    const char* rest = winPath;
    if (StartsWithDrive(winPath) && IsSeparator(winPath[2])) {
        drive = winPath[0];
        rest = winPath + 2;
    } else {
        // Relative to the current directory, or to the current drive's root.
        std::string current = ToWinPath(RealPath("."));
        if (current.empty())
            return false;
        drive = current[0];
        if (StartsWithDrive(winPath)) {
            if ((winPath[0] | 0x20) != (drive | 0x20))
                current = std::string(1, winPath[0]) + ":\\";
            drive = winPath[0];
            rest = winPath + 2;
        } else if (IsSeparator(winPath[0])) {
            current.clear();
        }
        AppendComponents(current.c_str() + std::min<size_t>(2, current.size()), parts, false);
    }
    AppendComponents(rest, parts, true);

    std::string resolved = DriveRoot(drive);
    if (resolved.empty())
        return false;

    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        if (!IsValidNameComponent(parts[i])) {
            *error = ERROR_INVALID_NAME;
            return false;
        }
        std::string entry = FindEntry(resolved, parts[i]);
        if (entry.empty()) {
            if (last && lookup == Lookup::MayCreate) {
                resolved += "/" + AnsiToUtf8(parts[i].c_str());
                break;
            }
            *error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            return false;
        }
        resolved += "/" + entry;
        if (!last && !IsDirectory(resolved))
            return false;
    }

    // "NAME\" names a directory: a file cannot be reached or made that way.
    size_t length = strlen(winPath);
    if (IsSeparator(winPath[length - 1]) && !parts.empty() && !IsDirectory(resolved)) {
        *error = ERROR_INVALID_NAME;
        return false;
    }

    host = resolved;
    *error = ERROR_SUCCESS;
    return true;
}

std::string ToWinPath(const std::string& host)
{
    std::string real = RealPath(host);
    size_t bestLength = 0;
    char bestDrive = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        std::string root = DriveRoot(letter);
        if (root.empty())
            continue;
        std::string target = RealPath(root);
        if (target == "/")
            target.clear();
        bool holds = real.compare(0, target.size(), target) == 0 &&
                     (real.size() == target.size() || real[target.size()] == '/');
        if (holds && (bestDrive == 0 || target.size() > bestLength)) {
            bestDrive = letter;
            bestLength = target.size();
        }
    }
    if (bestDrive == 0)
        return "";

    std::string win(1, (char)(bestDrive & ~0x20));
    win += ":";
    std::string rest = Utf8ToAnsi(real.substr(bestLength));
    for (char& c : rest) {
        if (c == '/')
            c = '\\';
    }
    win += rest.empty() ? "\\" : rest;
    return win;
}

}  // namespace layer

// GetSystemDirectoryA: the prefix's C:\windows\system32. Returns the length
// written, or the size needed (with the NUL) when the buffer is too small.
extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    static const char kSystemDir[] = "C:\\windows\\system32";
    layer::PrefixDir();
    UINT length = sizeof(kSystemDir) - 1;
    if (lpBuffer == NULL || uSize <= length)
        return length + 1;
    memcpy(lpBuffer, kSystemDir, length + 1);
    return length;
}
