// kernel32's calls for putting a new file in place whole: GetTempFileNameA
// makes a unique file beside the one to replace, MoveFileExA renames it over
// that file in one step, so that no moment shows a half-written file.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"

namespace {

const UINT kMaxUnique = 0xFFFF;

// "<directory>\<first three letters of prefix><hex>.tmp" into `out`
// (MAX_PATH bytes), the hex digits in lower case without leading zeros, as
// Wine makes them; a backslash is added after a directory ending in '/' too,
// as measured under Wine. False when it would not fit in MAX_PATH.
bool FormatTempName(char* out, LPCSTR directory, LPCSTR prefix, UINT unique)
{
    char name[16];  // 3 letters, at most 8 digits, ".tmp"
    char* p = name;
    for (int i = 0; i < 3 && prefix[i] != '\0'; ++i)
        *p++ = prefix[i];
    int shift = 28;
    while (shift > 0 && (unique >> shift) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        *p++ = "0123456789abcdef"[(unique >> shift) & 0xF];
    memcpy(p, ".tmp", 5);
    return JoinWindowsPath(out, MAX_PATH, directory, name) != 0;
}

// Whether something of that name is there already (a folder, say).
bool NameTaken(LPCSTR winPath)
{
    std::string host;
    DWORD error;
    return layer::ToHostPath(winPath, layer::Lookup::Existing, host, &error);
}

// Where the search for a free number starts: different for two processes
// started at once, as Windows starts from the tick count.
UINT FirstCandidate()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    static const UINT process = (UINT)getpid() * 2654435761u;  // asked once, not per file
    UINT seed = (UINT)(now.tv_nsec / 1000) ^ process;
    return seed % kMaxUnique + 1;
}

// MOVEFILE_WRITE_THROUGH: the renamed file's data and its new name in its
// folder are on disk before the call returns (fsync of both).
bool SyncRenamed(const std::string& host)
{
    std::string folder = host.substr(0, host.find_last_of('/'));
    bool synced = true;
    for (const std::string& path : {host, folder.empty() ? std::string("/") : folder}) {
        int fd = sys::Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        synced = synced && fd >= 0 && sys::Fsync(fd) == 0;
        if (fd >= 0)
            sys::Close(fd);
    }
    return synced;
}

// The file of a name the folder index knows is free, made in its folder
// without a name (O_TMPFILE), and kept to be given that name when anything
// could see it (KeepCreatedFile). False where the index does not know, or
// the folder or the kernel makes no such file: a named file is made then.
bool MakeUnnamed(LPCSTR winPath)
{
    std::string host;
    std::string full;
    DWORD error;
    bool missing = false;
    layer::HeldFolderRef folder;
    if (layer::UmaskMakesReadOnly() ||
        !layer::ToHostPath(winPath, layer::Lookup::MayCreate, host, &error, &full, &missing, NULL,
                           &folder) ||
        !missing)
        return false;
    const int flags = O_TMPFILE | O_RDWR | O_CLOEXEC;
    int fd;
    {
        // An unnamed file made answers only what the index told: the folder
        // is there. Only a failure may bring news.
        sys::CallerJudgesNews judge;
        if (folder) {
            fd = sys::Openat(folder->fd(), ".", flags, 0666);
        } else {
            // The folder's path is the host path cut at its last slash, for
            // the open only: no copy of it.
            size_t slash = host.find_last_of('/');
            host[slash] = '\0';
            fd = sys::Open(slash == 0 ? "/" : host.c_str(), flags, 0666);
            host[slash] = '/';
        }
    }
    if (fd < 0) {
        sys::CountReturnedCall();
        return false;  // EOPNOTSUPP, EISDIR (an old kernel), or a failure the named create tells
    }
    layer::KeepCreatedFile(fd, winPath, std::move(full), std::move(host));
    SetLastError(ERROR_SUCCESS);
    return true;
}

// MoveFileExA of the temporary file still without a name (`fd`, to be named
// `tempHost`): linked straight to a target that is not there, one directory
// entry as a create's; else given its own name, for the rename as for any
// file. TRUE or FALSE when that settled the call, else -1.
int MoveUnnamed(int fd, const std::string& tempHost, LPCSTR lpNewFileName, DWORD dwFlags)
{
    std::string targetHost;
    DWORD error;
    bool targetMissing = false;
    layer::HeldFolderRef folder;
    struct stat st;
    if (layer::ToHostPath(lpNewFileName, layer::Lookup::MayCreate, targetHost, &error, NULL,
                          &targetMissing, NULL, &folder) &&
        (targetMissing || (sys::Lstat(targetHost.c_str(), &st) != 0 && errno == ENOENT)) &&
        layer::LinkUnnamedFile(fd, targetHost, folder)) {
        sys::Close(fd);
        if ((dwFlags & MOVEFILE_WRITE_THROUGH) && !SyncRenamed(targetHost)) {
            SetLastError(layer::ErrorFromErrno(errno));
            return FALSE;
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    bool named = layer::LinkUnnamedFile(fd, tempHost);
    int linkError = errno;
    sys::Close(fd);
    if (named)
        return -1;
    // Its name taken meanwhile: the temporary file is gone, as one another
    // process deleted would be.
    SetLastError(linkError == EEXIST ? ERROR_FILE_NOT_FOUND : layer::ErrorFromErrno(linkError));
    return FALSE;
}

}  // namespace

// GetTempFileNameA: with uUnique 0, tries numbers until a file of that name
// can be created (CREATE_NEW, so two processes never get the same one),
// leaves it created and empty, and returns the number. Where the folder
// index knows the name is free, the file is made without a name (O_TMPFILE)
// and given it before anything could see it (MakeUnnamed). Its descriptor is
// kept for the open of it for writing that usually follows at once, which
// then costs no open of its own (KeepCreatedFile). A uUnique with non-zero
// low 16 bits only makes the name from them; nothing is created. A folder
// that is not there, or an empty folder name, gives ERROR_DIRECTORY (as
// under Wine: the empty name is not the current directory).
extern "C" UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                        LPSTR lpTempFileName)
{
    if (lpPathName == NULL || lpTempFileName == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LPCSTR prefix = lpPrefixString != NULL ? lpPrefixString : "";
    char name[MAX_PATH];
    uUnique &= kMaxUnique;  // a number whose low 16 bits are zero is taken as 0
    if (uUnique != 0) {
        if (!FormatTempName(name, lpPathName, prefix, uUnique)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        memcpy(lpTempFileName, name, strlen(name) + 1);
        return uUnique;
    }

    if (*lpPathName == '\0') {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    UINT candidate = FirstCandidate();
    for (UINT tries = 0; tries < kMaxUnique; ++tries) {
        if (!FormatTempName(name, lpPathName, prefix, candidate)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        if (MakeUnnamed(name)) {
            memcpy(lpTempFileName, name, strlen(name) + 1);
            return candidate;
        }
        DWORD error;
        std::string full;
        int fd = layer::OpenWinFile(name, layer::Open::CreateNew, &error, &full);
        if (fd >= 0) {
            layer::KeepCreatedFile(fd, name, std::move(full));  // closed, or kept for the reopen
            memcpy(lpTempFileName, name, strlen(name) + 1);
            SetLastError(ERROR_SUCCESS);
            return candidate;
        }
        // A file or folder of that name: take the next number. Anything
        // else (no folder, a read-only volume) fails every number alike.
        if (error != ERROR_FILE_EXISTS && !(error == ERROR_ACCESS_DENIED && NameTaken(name))) {
            bool noFolder = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            SetLastError(noFolder ? ERROR_DIRECTORY : error);
            return 0;
        }
        candidate = candidate % kMaxUnique + 1;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// MoveFileExA: renames a file or folder. An existing target is replaced only
// with MOVEFILE_REPLACE_EXISTING, and then in one rename, so that the target
// is at every moment the old file or the new one. A read-only target, a
// folder, and the file of a loaded library are refused as on Windows, for
// root too, and so is a source another open holds without FILE_SHARE_DELETE.
// The two names must be on one volume (no MOVEFILE_COPY_ALLOWED). With
// MOVEFILE_WRITE_THROUGH the file and its folder are flushed to disk.
static BOOL MoveWinFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (layer::DeviceOfName(lpExistingFileName) != layer::Device::None ||
        layer::DeviceOfName(lpNewFileName) != layer::Device::None) {
        SetLastError(ERROR_BAD_DEV_TYPE);  // a device is not renamed, as under Wine
        return FALSE;
    }
    std::string tempHost;
    int unnamed = layer::TakeUnnamedFile(lpExistingFileName, &tempHost);
    if (unnamed >= 0) {
        layer::OneLookup lookup;
        int settled = MoveUnnamed(unnamed, tempHost, lpNewFileName, dwFlags);
        if (settled >= 0)
            return settled;
    }
    const bool justNamed = unnamed >= 0;  // MoveUnnamed gave it its own name and closed it
    std::string sourceHost;
    std::string targetHost;
    DWORD error;
    bool targetMissing = false;
    layer::OneLookup lookup;
    if (!layer::ToHostPath(lpExistingFileName, layer::Lookup::Existing, sourceHost, &error) ||
        !layer::ToHostPath(lpNewFileName, layer::Lookup::MayCreate, targetHost, &error, NULL,
                           &targetMissing)) {
        SetLastError(error);
        return FALSE;
    }
    // The source is asked first, as Windows opens it for deleting before it
    // looks at the target. One that is not there is left to the rename; the
    // temporary file named just now, with no handle to it, no open holds.
    if (!justNamed && (error = layer::RefusalToMove(sourceHost)) != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // A target the folder index knows is missing is not looked at, nor is
    // the source then: nothing is replaced, and the rename itself tells
    // whether the source is there (a renamed folder is filed as of unknown
    // kind).
    struct stat source = {}, target;
    if (!targetMissing && sys::Lstat(sourceHost.c_str(), &source) != 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    if (!targetMissing && sys::Lstat(targetHost.c_str(), &target) == 0 &&
        !(target.st_dev == source.st_dev && target.st_ino == source.st_ino)) {
        if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        struct stat followed;
        DWORD refusal = S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode) ? ERROR_ACCESS_DENIED
                        : sys::Stat(targetHost.c_str(), &followed) != 0
                            ? ERROR_SUCCESS
                            : layer::RefusalToChange(targetHost, followed, layer::Change::Replace);
        if (refusal != ERROR_SUCCESS) {
            SetLastError(refusal);
            return FALSE;
        }
    }
    if (sys::Rename(sourceHost.c_str(), targetHost.c_str()) != 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    layer::NoteNameRemoved(sourceHost);  // the folder index follows at once
    layer::NoteNameAdded(targetHost, S_ISDIR(source.st_mode));
    if ((dwFlags & MOVEFILE_WRITE_THROUGH) && !SyncRenamed(targetHost)) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// A test may make MoveFileExA answer ERROR_CALL_NOT_IMPLEMENTED, as Windows
// 95 and 98 do (fault_seam.h); MoveFileA is there on every Windows.
extern "C" BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (fault_seam::MoveFileExMissing()) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    return MoveWinFile(lpExistingFileName, lpNewFileName, dwFlags);
}

// MoveFileA: MoveFileExA without flags; an existing target is never
// replaced (ERROR_ALREADY_EXISTS).
extern "C" BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    return MoveWinFile(lpExistingFileName, lpNewFileName, 0);
}
