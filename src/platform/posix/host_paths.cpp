// Windows paths on the Linux file system, laid out as a Wine prefix: drive X:
// is <prefix>/dosdevices/x:, a link or a folder. Lookups ignore letter case
// as Windows file systems do; names are kept as created.
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>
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
    return sys::Stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& host)
{
    struct stat st;
    return sys::Lstat(host.c_str(), &st) == 0;
}

void MakeDirectories(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/')
            sys::Mkdir(path.substr(0, i).c_str(), 0777);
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

std::string RealPath(const std::string& host)
{
    char resolved[PATH_MAX];
    if (sys::Realpath(host.c_str(), resolved) != NULL)
        return resolved;
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return host;
    return RealPath(host.substr(0, slash)) + host.substr(slash);
}

// What the drive links say, read again whenever <prefix>/dosdevices changes.
struct DriveLinks {
    unsigned long version = 0;
    bool read[26] = {};
    std::string root[26];  // the link's path when it leads to a folder, else ""
    bool resolved[26] = {};
    std::string target[26];  // where the link leads, links resolved; "" for /
};

std::mutex g_driveLock;
DriveLinks g_drives;

void RefreshDriveLinks()
{
    unsigned long version = DriveLinksVersion();
    if (version != g_drives.version) {
        g_drives = DriveLinks();
        g_drives.version = version;
    }
}

const std::string& DriveRootLocked(int slot)
{
    if (!g_drives.read[slot]) {
        std::string link = PrefixDir() + "/dosdevices/" + (char)('a' + slot) + ":";
        g_drives.root[slot] = IsDirectory(link) ? link : "";
        g_drives.read[slot] = true;
    }
    return g_drives.root[slot];
}

// The host folder behind a drive letter's root, or "" when the drive is not
// mapped.
std::string DriveRoot(char letter)
{
    char lower = (char)(letter | 0x20);
    if (lower < 'a' || lower > 'z')
        return "";
    std::lock_guard<std::mutex> guard(g_driveLock);
    RefreshDriveLinks();
    return DriveRootLocked(lower - 'a');
}

// The drive whose target holds `real` (longest match) and the target's
// length, or 0.
char DriveHolding(const std::string& real, size_t* targetLength)
{
    std::lock_guard<std::mutex> guard(g_driveLock);
    RefreshDriveLinks();
    char bestDrive = 0;
    for (int slot = 0; slot < 26; ++slot) {
        if (DriveRootLocked(slot).empty())
            continue;
        if (!g_drives.resolved[slot]) {
            std::string target = RealPath(g_drives.root[slot]);
            g_drives.target[slot] = target == "/" ? "" : target;
            g_drives.resolved[slot] = true;
        }
        const std::string& target = g_drives.target[slot];
        bool holds = real.compare(0, target.size(), target) == 0 &&
                     (real.size() == target.size() || real[target.size()] == '/');
        if (holds && (bestDrive == 0 || target.size() > *targetLength)) {
            bestDrive = (char)('A' + slot);
            *targetLength = target.size();
        }
    }
    return bestDrive;
}

// The current directory, links resolved (the kernel keeps it so).
std::string CurrentHostDir()
{
    char buffer[PATH_MAX];
    return sys::Getcwd(buffer, sizeof(buffer)) != NULL ? buffer : RealPath(".");
}

// Characters Windows refuses in a file name.
bool IsValidNameComponent(const std::string& name)
{
    for (unsigned char c : name) {
        if (IsForbiddenNameChar(c))
            return false;
    }
    return true;
}

// "." and "..", the folder itself and the one above (told by length first:
// most components are neither).
bool IsThisFolder(const std::string& name)
{
    return name.size() == 1 && name[0] == '.';
}

bool IsFolderAbove(const std::string& name)
{
    return name.size() == 2 && name[0] == '.' && name[1] == '.';
}

// Windows drops a single trailing dot from a path's components, and every
// trailing dot and blank from its last one: "README." names README.
void TrimComponent(std::string& name, bool last)
{
    if (IsThisFolder(name) || IsFolderAbove(name))
        return;
    if (last) {
        size_t length = TrimmedNameLength(name.c_str(), name.size());
        if (length != 0)
            name.resize(length);
        return;
    }
    if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.')
        name.pop_back();
}

// Splits `text` at \ and / into components, dropping empty ones and ".",
// and applying ".." without climbing above the first component. Components
// typed by the caller (`trim`) are trimmed as Windows trims them.
void AppendComponents(const char* text, std::vector<std::string>& parts, bool trim)
{
    const char* start = text;
    for (;;) {
        const char* end = start;
        while (*end != '\0' && !IsSeparator(*end))
            ++end;
        std::string current(start, (size_t)(end - start));
        if (trim)
            TrimComponent(current, *end == '\0');
        if (IsFolderAbove(current)) {
            if (!parts.empty())
                parts.pop_back();
        } else if (!current.empty() && !IsThisFolder(current)) {
            parts.push_back(std::move(current));
        }
        if (*end == '\0')
            break;
        start = end + 1;
    }
}

bool StartsWithDrive(const char* path)
{
    char lower = (char)(path[0] | 0x20);
    return lower >= 'a' && lower <= 'z' && path[1] == ':';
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
        if (!Exists(c) && sys::Symlink("../drive_c", c.c_str()) != 0)
            MakeDirectories(c);
        if (!Exists(z))
            (void)!sys::Symlink("/", z.c_str());
        return dir;
    }();
    return prefix;
}

namespace {

// The drive and the components of a Win32 path, made absolute against the
// current directory (or the current drive's root). False when the current
// directory is on no drive.
bool SplitWinPath(LPCSTR winPath, char* drive, std::vector<std::string>& parts)
{
    const char* rest = winPath;
    if (StartsWithDrive(winPath) && IsSeparator(winPath[2])) {
        *drive = winPath[0];
        rest = winPath + 2;
    } else {
        std::string current = ToWinPath(CurrentHostDir());
        if (current.empty())
            return false;
        *drive = current[0];
        if (StartsWithDrive(winPath)) {
            if ((winPath[0] | 0x20) != (*drive | 0x20))
                current = std::string(1, winPath[0]) + ":\\";
            *drive = winPath[0];
            rest = winPath + 2;
        } else if (IsSeparator(winPath[0])) {
            current.clear();
        }
        AppendComponents(current.c_str() + std::min<size_t>(2, current.size()), parts, false);
    }
    AppendComponents(rest, parts, true);
    return true;
}

// Why the host folder `folder` could not be listed, as Windows says it: a
// link loop cannot be resolved, a folder we may not list is access denied,
// and anything else is a path that is not there.
DWORD FolderError(const std::string& folder)
{
    struct stat st;
    if (sys::Stat(folder.c_str(), &st) != 0)
        return errno == ELOOP ? ERROR_CANT_RESOLVE_FILENAME : ERROR_PATH_NOT_FOUND;
    return S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
}

// Looks each component up below the host folder `resolved`, ignoring letter
// case, extending `resolved` and the Win32 path `full` (where asked for) as
// it goes. A missing last component is kept as spelled where `lookup`
// allows it.
bool WalkComponents(const std::vector<std::string>& parts, Lookup lookup, std::string& resolved,
                    std::string* full, DWORD* error, bool* missing, bool* plainFile)
{
    bool throughLink = true;  // a drive's root is a link, or may be swapped as one
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        if (!IsValidNameComponent(parts[i])) {
            *error = ERROR_INVALID_NAME;
            return false;
        }
        std::string utf8 = AnsiToUtf8(parts[i].c_str());
        if (utf8.size() > NAME_MAX) {
            *error = ERROR_FILENAME_EXCED_RANGE;  // as Wine answers a name of 300
            return false;
        }
        std::string entry;
        bool plainFolder = false;
        switch (FindNameInFolder(resolved, parts[i], utf8, throughLink, entry, &plainFolder,
                                 last ? plainFile : NULL)) {
        case NameLookup::Found: break;
        case NameLookup::NoFolder:  // a component above is no folder, or not one we may list
            *error = FolderError(resolved);
            return false;
        case NameLookup::Missing:
            if (last && lookup == Lookup::MayCreate) {
                resolved += '/';
                resolved += utf8;
                if (full != NULL) {
                    *full += '\\';
                    *full += parts[i];
                }
                *missing = true;
                continue;
            }
            *error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            return false;
        }
        resolved += '/';
        resolved += entry;
        if (full != NULL) {
            *full += '\\';
            *full += Utf8ToAnsi(entry);
        }
        throughLink = !plainFolder;
    }
    return true;
}

}  // namespace

bool ToHostPath(LPCSTR winPath, Lookup lookup, std::string& host, DWORD* error,
                std::string* fullPath, bool* missing, bool* plainFile)
{
    bool lastMissing = false;
    bool lastPlainFile = false;
    *error = ERROR_PATH_NOT_FOUND;
    if (winPath == NULL || *winPath == '\0')
        return false;
    if (IsSeparator(winPath[0]) && IsSeparator(winPath[1]))
        return false;  // UNC names have no place in a prefix

    ForgetKeptFile();  // a lookup comes between GetTempFileNameA and its reopen
    BeginNameLookup();
    char drive;
    std::vector<std::string> parts;
    parts.reserve(8);
    if (!SplitWinPath(winPath, &drive, parts))
        return false;
    std::string resolved = DriveRoot(drive);
    if (resolved.empty())
        return false;
    resolved.reserve(resolved.size() + strlen(winPath) + 16);
    std::string full;  // only for a caller that asks for it
    if (fullPath != NULL) {
        full.reserve(MAX_PATH);
        full += (char)(drive & ~0x20);
        full += ':';
    }
    if (!WalkComponents(parts, lookup, resolved, fullPath != NULL ? &full : NULL, error,
                        &lastMissing, &lastPlainFile))
        return false;
    if (parts.empty())
        full += "\\";

    // "NAME\" names a directory: a file cannot be reached or made that way.
    size_t length = strlen(winPath);
    if (IsSeparator(winPath[length - 1]) && !parts.empty() && !IsDirectory(resolved)) {
        struct stat st;
        bool loop = sys::Stat(resolved.c_str(), &st) != 0 && errno == ELOOP;
        *error = loop ? ERROR_CANT_RESOLVE_FILENAME : ERROR_INVALID_NAME;
        return false;
    }

    host = std::move(resolved);
    if (fullPath != NULL)
        *fullPath = std::move(full);
    if (missing != NULL)
        *missing = lastMissing;
    if (plainFile != NULL)
        *plainFile = lastPlainFile && !IsSeparator(winPath[length - 1]);
    *error = ERROR_SUCCESS;
    return true;
}

std::string ToWinPath(const std::string& host)
{
    std::string real = RealPath(host);
    BeginNameLookup();  // takes in changes to the drive links
    size_t targetLength = 0;
    char drive = DriveHolding(real, &targetLength);
    if (drive == 0)
        return "";

    std::string win(1, drive);
    win += ":";
    std::string rest = Utf8ToAnsi(real.substr(targetLength));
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
