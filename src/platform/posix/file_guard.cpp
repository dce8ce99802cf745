// May this file be changed: the one answer for opening a file to write it,
// copying onto it, deleting it, replacing it and renaming it, as Windows
// refuses each.
//
// Windows refuses to change a folder this way, a read-only file (for every
// user, root too), the file of a library any process has loaded, and a file
// another process holds open with a share mode that excludes writing or
// deleting. Linux enforces none of this between processes, so a holder
// marks what it denies with open file description locks (F_OFD_SETLK) on
// bytes far past any file's end, one byte for each thing denied. A read
// lock there changes nothing in the file and goes when the holder's
// descriptor is closed, also when the holder dies. A would-be changer asks
// whether a write lock on those bytes would conflict. The locks are
// advisory: programs other than this layer are not held back. A file made
// without a name (O_TMPFILE) gets its marks only when it gets its name, as
// no other open can reach it before (kept_file.cpp).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/layer.h"

namespace layer {
namespace {

const off_t kDeniesWriting = (off_t)0x7FFFFFFF00000000LL;
const off_t kDeniesDeleting = kDeniesWriting + 1;
const off_t kLoadedImage = kDeniesWriting + 2;

bool Lock(int fd, int command, short type, off_t start, off_t length, struct flock* lock)
{
    *lock = {};
    lock->l_type = type;
    lock->l_whence = SEEK_SET;
    lock->l_start = start;
    lock->l_len = length;
    return sys::Fcntl(fd, command, lock) == 0;
}

// The first marked byte in [start, start + length) that any other open of
// the file holds, or -1. Asked on `openFd` when the caller has the file open
// already (its own open holds no mark yet), else on an open of its own. A
// file we cannot read was opened by no holder of ours.
off_t HeldMark(const std::string& host, int openFd, off_t start, off_t length)
{
    if (openFd == kMarksAskedLater)
        return -1;
    int fd = openFd >= 0 ? openFd : sys::Open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct flock lock;
    bool asked = Lock(fd, F_OFD_GETLK, F_WRLCK, start, length, &lock);
    if (fd != openFd)
        sys::Close(fd);
    return asked && lock.l_type != F_UNLCK ? lock.l_start : -1;
}

}  // namespace

DWORD RefusalToChange(const std::string& host, const struct stat& st, Change change, int openFd)
{
    if (S_ISDIR(st.st_mode) || ((st.st_mode & S_IWUSR) == 0))
        return ERROR_ACCESS_DENIED;
    bool loadedHere = IsLoadedModuleFile(st);
    switch (change) {
    case Change::Write:
        return loadedHere || HeldMark(host, openFd, kDeniesWriting, 1) >= 0
                   ? ERROR_SHARING_VIOLATION
                   : ERROR_SUCCESS;
    case Change::Delete: {
        off_t held = loadedHere ? kLoadedImage : HeldMark(host, openFd, kDeniesDeleting, 2);
        if (held < 0)
            return ERROR_SUCCESS;
        return held == kLoadedImage ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION;
    }
    case Change::Replace:
        return loadedHere || HeldMark(host, openFd, kDeniesDeleting, 2) >= 0 ? ERROR_ACCESS_DENIED
                                                                             : ERROR_SUCCESS;
    }
    return ERROR_SUCCESS;
}

DWORD RefusalToMove(const std::string& host)
{
    return HeldMark(host, -1, kDeniesDeleting, 1) >= 0 ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

bool HoldAgainstChange(int fd, bool denyWriting, bool denyDeleting, bool loadedImage)
{
    // One lock for each run of adjacent marks: a share mode that denies
    // both writing and deleting costs one call.
    const bool marks[] = {denyWriting, denyDeleting, loadedImage};
    struct flock lock;
    bool held = true;
    for (off_t first = 0; first < 3;) {
        off_t end = first;
        while (end < 3 && marks[end])
            ++end;
        if (end > first)
            held =
                Lock(fd, F_OFD_SETLK, F_RDLCK, kDeniesWriting + first, end - first, &lock) && held;
        first = end + 1;
    }
    return held;
}

}  // namespace layer
