// The file GetTempFileNameA has just made, kept open for the reopen that
// follows; where the folder allows, made without a name (O_TMPFILE), so that
// the usual writing of it and its rename onto the target cost one directory
// entry, the target's, not two. The name it was given is given to the file
// the moment anything could see it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/posix/layer.h"

namespace layer {
namespace {

struct KeptFile {
    // Set under the lock, also read without it by the calls that have
    // nothing to do when no file, or another file, is kept: a lookup asks at
    // every path.
    std::atomic<int> fd{-1};
    std::string winPath;
    std::string fullPath;
    std::string unnamedHost;  // empty once the file has its name
    bool used = false;        // taken by an open
    bool handleOpen = false;  // the descriptor is a handle's, not ours
    // The open handle's share mode, held once the file has a name: until
    // then no other open can reach it.
    bool denyWriting = false;
    bool denyDeleting = false;
};
std::mutex g_keptLock;
KeptFile g_kept;

// No file kept; the Win32 name's buffer stays for the next one's (the
// others are moved in with each file).
void ClearKeptFile()
{
    g_kept.fd = -1;
    g_kept.winPath.clear();
    g_kept.fullPath.clear();
    g_kept.unnamedHost.clear();
    g_kept.used = g_kept.handleOpen = g_kept.denyWriting = g_kept.denyDeleting = false;
}

// Named, where it is still without a name, and let go of; g_keptLock held.
void EndKeptFile()
{
    if (g_kept.fd < 0)
        return;
    bool named =
        !g_kept.unnamedHost.empty() &&
        LinkUnnamedFile(g_kept.fd, g_kept.unnamedHost);  // lost, as a vanished file, if taken
    if (named && g_kept.handleOpen && (g_kept.denyWriting || g_kept.denyDeleting))
        HoldAgainstChange(g_kept.fd, g_kept.denyWriting, g_kept.denyDeleting, false);
    if (!g_kept.handleOpen)
        sys::Close(g_kept.fd);
    ClearKeptFile();
}

// A program that ends normally leaves its temporary file, as on Windows.
void NameAtExit()
{
    ForgetKeptFile();
}

// Whether the kernel has refused to link a descriptor itself (AT_EMPTY_PATH):
// before Linux 6.10 it does so without CAP_DAC_READ_SEARCH. Learnt once,
// from a refusal that the link through /proc then did not share.
std::atomic<bool> g_linksThroughProc{false};

bool LinkThroughProc(int fd, AtPath to)
{
    char self[32];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    return sys::Linkat(AT_FDCWD, self, to.dir, to.name, AT_SYMLINK_FOLLOW) == 0;
}

// The descriptor linked itself, one path walk fewer than through /proc;
// where the kernel refuses that, through /proc, from then on.
bool LinkFd(int fd, AtPath to)
{
    if (g_linksThroughProc.load(std::memory_order_relaxed))
        return LinkThroughProc(fd, to);
    if (sys::Linkat(fd, "", to.dir, to.name, AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    if (!LinkThroughProc(fd, to))
        return false;  // refused both ways (the folder gone, say): nothing learnt
    g_linksThroughProc = true;
    return true;
}

}  // namespace

bool LinkUnnamedFile(int fd, const std::string& host, const HeldFolderRef& folder)
{
    if (!LinkFd(fd, AtPathOf(host, folder)))
        return false;
    NoteNameAdded(host, false);
    return true;
}

void KeepCreatedFile(int fd, LPCSTR winPath, std::string fullPath, std::string unnamedHost)
{
    std::lock_guard<std::mutex> guard(g_keptLock);
    EndKeptFile();
    if (!unnamedHost.empty()) {
        static bool atExit = atexit(NameAtExit) == 0;
        (void)atExit;
    }
    // A file made read-only by the umask is one the reopen is refused.
    if (unnamedHost.empty() && UmaskMakesReadOnly()) {
        sys::Close(fd);
        return;
    }
    g_kept.fd = fd;
    g_kept.winPath = winPath;
    g_kept.fullPath = std::move(fullPath);
    g_kept.unnamedHost = std::move(unnamedHost);
}

int TakeKeptFile(LPCSTR winPath, std::string* fullPath)
{
    if (g_kept.fd < 0)
        return -1;
    std::lock_guard<std::mutex> guard(g_keptLock);
    if (g_kept.fd < 0 || g_kept.used || g_kept.winPath != winPath)
        return -1;
    int fd = g_kept.fd;
    if (fullPath != NULL)
        *fullPath = std::move(g_kept.fullPath);  // asked for once: the file is taken
    if (g_kept.unnamedHost.empty()) {
        ClearKeptFile();  // a named file is the handle's alone now
        return fd;
    }
    g_kept.used = true;
    g_kept.handleOpen = true;
    return fd;
}

void ForgetKeptFile()
{
    if (g_kept.fd < 0)
        return;
    std::lock_guard<std::mutex> guard(g_keptLock);
    EndKeptFile();
}

void HoldHandleAgainstChange(int fd, bool denyWriting, bool denyDeleting)
{
    if (g_kept.fd == fd) {
        std::lock_guard<std::mutex> guard(g_keptLock);
        if (g_kept.fd == fd && g_kept.handleOpen && !g_kept.unnamedHost.empty()) {
            g_kept.denyWriting = denyWriting;
            g_kept.denyDeleting = denyDeleting;
            return;
        }
    }
    HoldAgainstChange(fd, denyWriting, denyDeleting, false);
}

bool KeepUnnamedAtClose(int fd)
{
    if (g_kept.fd != fd)
        return false;
    std::lock_guard<std::mutex> guard(g_keptLock);
    if (g_kept.fd != fd || !g_kept.handleOpen)
        return false;
    g_kept.handleOpen = false;  // its share mode goes with it
    g_kept.denyWriting = false;
    g_kept.denyDeleting = false;
    return true;
}

int TakeUnnamedFile(LPCSTR winPath, std::string* host)
{
    if (g_kept.fd < 0)
        return -1;
    std::lock_guard<std::mutex> guard(g_keptLock);
    if (g_kept.fd < 0 || g_kept.unnamedHost.empty() || g_kept.handleOpen ||
        g_kept.winPath != winPath)
        return -1;
    int fd = g_kept.fd;
    *host = std::move(g_kept.unnamedHost);
    ClearKeptFile();
    return fd;
}

bool DropUnnamedFile(LPCSTR winPath)
{
    std::string host;
    int fd = TakeUnnamedFile(winPath, &host);
    if (fd < 0)
        return false;
    sys::Close(fd);
    return true;
}

}  // namespace layer
