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
// trailing dot and blank from its last one: "README." names README, and a
// last component of dots alone ("...") the folder it is in.
void TrimComponent(std::string& name, bool last)
{
    if (IsThisFolder(name) || IsFolderAbove(name))
        return;
    if (last) {
        name.resize(TrimmedNameLength(name.c_str(), name.size()));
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

constexpr size_t kKnownWayDepth = 8;  // the folders deep a kept way may be

bool StartsWithDrive(const char* path)
{
    char lower = (char)(path[0] | 0x20);
    return lower >= 'a' && lower <= 'z' && path[1] == ':';
}

// The length of a "\\?\" or "\\.\" before a drive ("\\?\M:\APP"), which
// Windows takes as the drive's path (the Win32 file and device namespaces),
// or 0.
size_t LocalNamespacePrefix(const char* path)
{
    bool prefix =
        path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') && path[3] == '\\';
    return prefix && StartsWithDrive(path + 4) && (path[6] == '\0' || IsSeparator(path[6])) ? 4 : 0;
}

// The prefix as one absolute path with no link on its way, taken once: a
// later change of the current directory leaves the drives where they were,
// and the drives' folder is watched as the folder it is (named through a
// link, a relative name or a trailing slash, it could not be trusted, and
// every lookup would read the notices and check its drive again).
std::string AbsolutePrefix(const std::string& dir)
{
    return RealPath(dir[0] == '/' ? dir : CurrentHostDir() + "/" + dir);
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
        return AbsolutePrefix(dir);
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

// How far a walk down a path's components has come.
struct Walk {
    std::string host;  // the host folder reached, then the path
    std::string full;  // its Win32 spelling, where asked for
    bool wantFull = false;
    bool throughLink = true;  // a drive's root is a link, or may be swapped as one
    // The steady indexes the walk went through, while every one was.
    bool steady = true;
    size_t depth = 0;
    FolderIndex* way[kKnownWayDepth];
    FolderIndex* answered = NULL;  // the index that answered the last lookup, if steady
    bool wayChanged = false;       // the known way given no longer held
};

// Looks `part` up below the host folder the walk has reached, ignoring
// letter case, and goes on to it. A missing last component is kept as
// spelled where `lookup` allows it. *folder, for the last, gets the folder
// it is in where one is held.
bool WalkComponent(const std::string& part, bool last, Lookup lookup, Walk& walk, DWORD* error,
                   bool* missing, bool* plainFile, HeldFolderRef* folder = NULL,
                   const KnownWayRef* known = NULL)
{
    if (!IsValidNameComponent(part)) {
        *error = ERROR_INVALID_NAME;
        return false;
    }
    std::string converted;  // an ASCII name is its own UTF-8
    bool ascii = IsAscii(part.data(), part.size());
    if (!ascii)
        converted = AnsiToUtf8(part.c_str());
    const std::string& utf8 = ascii ? part : converted;
    if (utf8.size() > NAME_MAX) {
        *error = ERROR_FILENAME_EXCED_RANGE;  // as Wine answers a name of 300
        return false;
    }
    std::string entry;
    bool plainFolder = false;
    FolderIndex* index = NULL;
    NameLookup found =
        FindNameInFolder(walk.host, part, utf8, walk.throughLink, entry, &plainFolder,
                         last ? plainFile : NULL, &index, known, last ? folder : NULL);
    walk.answered = index;  // the folder's own index, whatever it answered
    switch (found) {
    case NameLookup::Found: break;
    case NameLookup::WayChanged: walk.wayChanged = true; return false;
    case NameLookup::NoFolder:  // a component above is no folder, or not one we may list
        *error = FolderError(walk.host);
        return false;
    case NameLookup::Missing:
        if (last && lookup == Lookup::MayCreate) {
            walk.host += '/';
            walk.host += utf8;
            if (walk.wantFull) {
                walk.full += '\\';
                walk.full += part;
            }
            *missing = true;
            return true;
        }
        *error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (index == NULL || walk.depth == kKnownWayDepth)
        walk.steady = false;
    else
        walk.way[walk.depth++] = index;
    walk.host += '/';
    walk.host += entry;
    if (walk.wantFull) {
        walk.full += '\\';
        walk.full += Utf8ToAnsi(entry);
    }
    walk.throughLink = !plainFolder;
    return true;
}

// Starts a walk at the root of `drive`: false when it is not mapped.
bool StartWalk(char drive, Walk& walk, size_t reserve)
{
    std::string root = DriveRoot(drive);
    if (root.empty())
        return false;
    walk.host = DriveWalkStart(drive, root);
    walk.throughLink = walk.host == root;
    walk.host.reserve(walk.host.size() + reserve + 16);
    if (walk.wantFull) {
        walk.full.reserve(MAX_PATH);
        walk.full += (char)(drive & ~0x20);
        walk.full += ':';
    }
    return true;
}

// A path's folders as a walk found them, kept so that the next path in the
// same folder looks up its last component only. It holds while
// FolderWaysVersion() stays the same: every folder on the way was answered
// by an index that takes in every change to it.
struct KnownWay {
    std::string folderText;  // the path as given, up to its last separator
    unsigned long version = 0;
    Walk walk;                 // with the Win32 spelling
    FolderIndex* leaf = NULL;  // the folder's own index, once it answered steadily
};

constexpr size_t kKnownWays = 4;  // a source's folder and a target's, with room
thread_local KnownWay t_knownWays[kKnownWays];
thread_local size_t t_nextKnownWay = 0;

// The length of the folder part a way may be kept for: an absolute path
// with a drive, whose last component `last` names a file or folder in it
// (not "." nor ".."), trimmed as Windows trims it. 0 otherwise.
size_t KeptFolderLength(LPCSTR winPath, std::string& last)
{
    if (!StartsWithDrive(winPath) || !IsSeparator(winPath[2]))
        return 0;
    size_t length = strlen(winPath);
    size_t folder = length;
    while (!IsSeparator(winPath[folder - 1]))
        --folder;
    if (folder == length || folder > MAX_PATH)
        return 0;
    last.assign(winPath + folder, length - folder);
    TrimComponent(last, true);
    return last.empty() || IsThisFolder(last) || IsFolderAbove(last) ? 0 : folder;
}

// The way kept for the folder part of `winPath`; whether it still holds is
// told by the lookup that takes it.
KnownWay* FindKnownWay(LPCSTR winPath, size_t folderLength)
{
    for (KnownWay& known : t_knownWays) {
        if (known.folderText.size() == folderLength &&
            memcmp(known.folderText.data(), winPath, folderLength) == 0)
            return &known;
    }
    return NULL;
}

// Walks the folders of `winPath`'s first `folderLength` characters, and
// keeps the way when every folder on it was steady (*kept gets it; else
// NULL).
bool WalkFolders(LPCSTR winPath, size_t folderLength, Walk& walk, DWORD* error, KnownWay** kept)
{
    *kept = NULL;
    unsigned long version = FolderWaysVersion();
    std::string folderText(winPath, folderLength);
    char drive;
    std::vector<std::string> parts;
    parts.reserve(8);
    if (!SplitWinPath(folderText.c_str(), &drive, parts) ||
        !StartWalk(drive, walk, strlen(winPath)))
        return false;
    for (const std::string& part : parts) {
        if (!WalkComponent(part, false, Lookup::Existing, walk, error, NULL, NULL))
            return false;
    }
    if (walk.steady) {
        KnownWay& known = t_knownWays[t_nextKnownWay];
        t_nextKnownWay = (t_nextKnownWay + 1) % kKnownWays;
        known.folderText = std::move(folderText);
        known.version = version;
        known.walk = walk;
        known.leaf = NULL;
        *kept = &known;
    }
    return true;
}

// What the lookup of a path's last component along a kept way came to.
enum class KeptWalk {
    Done,
    Failed,  // *error says why
    Changed  // the way no longer holds: nothing was looked up
};

// Looks `last` up at the end of the way `known` kept, which remembers the
// folder's own index once that one has answered steadily.
KeptWalk WalkKnownWay(KnownWay& known, const std::string& last, Lookup lookup, bool wantFull,
                      Walk& walk, DWORD* error, bool* missing, bool* plainFile,
                      HeldFolderRef* folder)
{
    walk.host.reserve(known.walk.host.size() + last.size() + 16);
    walk.host = known.walk.host;
    walk.wantFull = wantFull;
    if (wantFull)
        walk.full = known.walk.full;
    walk.throughLink = known.walk.throughLink;
    KnownWayRef way = {known.walk.way, known.walk.depth, known.version, known.leaf};
    if (WalkComponent(last, true, lookup, walk, error, missing, plainFile, folder, &way)) {
        if (known.leaf == NULL)
            known.leaf = walk.answered;
        return KeptWalk::Done;
    }
    if (!walk.wayChanged)
        return KeptWalk::Failed;
    known.folderText.clear();  // walked again, and kept anew if it may be
    return KeptWalk::Changed;
}

// Walks the folders of `winPath`'s first `folderLength` characters, keeping
// the way where it may be, then looks `last` up at its end.
bool WalkAndKeep(LPCSTR winPath, size_t folderLength, const std::string& last, Lookup lookup,
                 bool wantFull, Walk& walk, DWORD* error, bool* missing, bool* plainFile,
                 HeldFolderRef* folder)
{
    KnownWay* kept = NULL;
    walk.wantFull = true;  // a kept way has its Win32 spelling
    if (!WalkFolders(winPath, folderLength, walk, error, &kept))
        return false;
    walk.wantFull = wantFull;
    if (!WalkComponent(last, true, lookup, walk, error, missing, plainFile, folder))
        return false;
    if (kept != NULL)
        kept->leaf = walk.answered;
    return true;
}

}  // namespace

bool ToHostPath(LPCSTR winPath, Lookup lookup, std::string& host, DWORD* error,
                std::string* fullPath, bool* missing, bool* plainFile, HeldFolderRef* folder)
{
    bool lastMissing = false;
    bool lastPlainFile = false;
    HeldFolderRef lastFolder;
    *error = ERROR_PATH_NOT_FOUND;
    if (winPath == NULL || *winPath == '\0')
        return false;
    winPath += LocalNamespacePrefix(winPath);
    if (IsSeparator(winPath[0]) && IsSeparator(winPath[1]))
        return false;  // UNC names have no place in a prefix

    ForgetKeptFile();  // a lookup comes between GetTempFileNameA and its reopen
    BeginNameLookup();
    Walk walk;
    std::string last;
    size_t folderLength = KeptFolderLength(winPath, last);
    bool noComponents = false;
    if (folderLength != 0) {
        // A path in a folder: the folders' way is taken as found before,
        // when it still holds, or walked (and kept), and then its last
        // component.
        bool wantFull = fullPath != NULL;
        KnownWay* known = FindKnownWay(winPath, folderLength);
        HeldFolderRef* wanted = folder != NULL ? &lastFolder : NULL;
        KeptWalk taken = known != NULL ? WalkKnownWay(*known, last, lookup, wantFull, walk, error,
                                                      &lastMissing, &lastPlainFile, wanted)
                                       : KeptWalk::Changed;
        if (taken == KeptWalk::Failed)
            return false;
        if (taken == KeptWalk::Changed) {
            walk = Walk();
            *error = ERROR_PATH_NOT_FOUND;
            if (!WalkAndKeep(winPath, folderLength, last, lookup, wantFull, walk, error,
                             &lastMissing, &lastPlainFile, wanted))
                return false;
        }
    } else {
        char drive;
        std::vector<std::string> parts;
        parts.reserve(8);
        walk.wantFull = fullPath != NULL;
        if (!SplitWinPath(winPath, &drive, parts) || !StartWalk(drive, walk, strlen(winPath)))
            return false;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!WalkComponent(parts[i], i + 1 == parts.size(), lookup, walk, error, &lastMissing,
                               &lastPlainFile, folder != NULL ? &lastFolder : NULL))
                return false;
        }
        noComponents = parts.empty();
        if (noComponents)
            walk.full += "\\";
    }

    // "NAME\" names a directory: a file cannot be reached or made that way.
    size_t length = strlen(winPath);
    if (IsSeparator(winPath[length - 1]) && !noComponents && !IsDirectory(walk.host)) {
        struct stat st;
        bool loop = sys::Stat(walk.host.c_str(), &st) != 0 && errno == ELOOP;
        *error = loop ? ERROR_CANT_RESOLVE_FILENAME : ERROR_INVALID_NAME;
        return false;
    }

    host = std::move(walk.host);
    if (fullPath != NULL)
        *fullPath = std::move(walk.full);
    if (missing != NULL)
        *missing = lastMissing;
    if (plainFile != NULL)
        *plainFile = lastPlainFile && !IsSeparator(winPath[length - 1]);
    if (folder != NULL)
        *folder = std::move(lastFolder);
    *error = ERROR_SUCCESS;
    return true;
}

bool FullWinPathSpelling(LPCSTR winPath, std::string& full)
{
    if (winPath == NULL || *winPath == '\0')
        return false;
    size_t prefix = LocalNamespacePrefix(winPath);
    full.assign(winPath, prefix);  // kept, as GetFullPathNameA keeps it
    winPath += prefix;
    if (IsSeparator(winPath[0]) && IsSeparator(winPath[1]))
        return false;
    char drive;
    std::vector<std::string> parts;
    if (!SplitWinPath(winPath, &drive, parts))
        return false;
    full += (char)(drive & ~0x20);
    full += ':';
    for (const std::string& part : parts) {
        full += '\\';
        full += part;
    }
    if (parts.empty() || IsSeparator(winPath[strlen(winPath) - 1]))
        full += '\\';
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

// GetFullPathNameA: the path made absolute against the current directory
// (or the current drive's root), "." and ".." applied, \ between names; no
// component need exist. Returns the length written, or the size needed
// (with the NUL) when the buffer is too small, or 0 with
// ERROR_FILENAME_EXCED_RANGE for a full path of MAX_PATH characters or
// more; *lpFilePart points at the last name, or is null for a path that
// ends in a backslash.
extern "C" DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                                         LPSTR* lpFilePart)
{
    std::string full;
    if (lpFileName == NULL || *lpFileName == '\0' ||
        !layer::FullWinPathSpelling(lpFileName, full)) {
        SetLastError(lpFileName == NULL || *lpFileName == '\0' ? ERROR_INVALID_NAME
                                                               : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (full.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);  // as Wine answers the Windows build
        return 0;
    }
    if (lpBuffer == NULL || full.size() >= nBufferLength)
        return (DWORD)full.size() + 1;
    memcpy(lpBuffer, full.c_str(), full.size() + 1);
    if (lpFilePart != NULL)
        *lpFilePart = full.back() == '\\' ? NULL : lpBuffer + full.find_last_of('\\') + 1;
    return (DWORD)full.size();
}
