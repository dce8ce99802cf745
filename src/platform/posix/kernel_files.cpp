// kernel32's file calls. Read-only is the absence of the owner's write bit,
// and the layer refuses writing, truncating and deleting such a file itself,
// because Linux lets root do all three and no Windows user can.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/posix/layer.h"

namespace layer {
namespace {

// The state of an open file handle, by descriptor, in one atomic word:
// whether its position is known to be at the first byte, and a seek put
// off. SetFilePointer's rewind, and the seek back after a ReadFile that read
// ahead, are put off until a use that depends on the position, so that a
// file rewound or read ahead only to be read with pread (LZ32's) costs no
// seek; and a handle no use has moved since its open is at its first byte.
enum : uint32_t {
    kOpen = 1,     // the descriptor is an open file handle's
    kSeekDue = 2,  // the position is kSeekShift's bits, not the descriptor's
    kAtStart = 4,  // not moved since the open
    kFlags = 0xFF,
};
constexpr int kSeekShift = 8;  // the seek put off: a rewind, or within the read-ahead
// The states, in blocks made as descriptors reach them and then never moved
// nor freed, so that a handle's lookup, several for each file, takes no
// lock. Block b holds twice as many as block b - 1, from descriptor
// kFirstBlock * (2^b - 1) on: descriptors are small numbers, each open
// taking the lowest one free, so the first block serves nearly every
// process; 32 blocks hold any descriptor.
constexpr size_t kFirstBlock = 1024;
std::atomic<std::atomic<uint32_t>*> g_stateBlocks[32];
std::mutex g_blockLock;  // held to make a block

// Block `block` of the states, made now unless another thread has made it.
std::atomic<uint32_t>* MakeStateBlock(int block)
{
    std::lock_guard<std::mutex> guard(g_blockLock);
    std::atomic<uint32_t>* states = g_stateBlocks[block].load();
    if (states == NULL) {
        states = new std::atomic<uint32_t>[kFirstBlock << block]();  // all closed
        g_stateBlocks[block].store(states, std::memory_order_release);
    }
    return states;
}

// The state of descriptor `fd`: with `make`, its block made if need be;
// else NULL when no handle has had it.
inline std::atomic<uint32_t>* StateOf(int fd, bool make)
{
    int block = 63 - __builtin_clzll((size_t)fd / kFirstBlock + 1);
    std::atomic<uint32_t>* states = g_stateBlocks[block].load(std::memory_order_acquire);
    if (states == NULL && make)
        states = MakeStateBlock(block);
    size_t first = kFirstBlock * (((size_t)1 << block) - 1);
    return states != NULL ? &states[(size_t)fd - first] : NULL;
}

bool StatHost(const std::string& host, struct stat& st)
{
    return sys::Stat(host.c_str(), &st) == 0;
}

}  // namespace

// The process's umask, for the write bits given back by clearing read-only
// and taken away by creating a read-only file.
mode_t CurrentUmask()
{
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

bool UmaskMakesReadOnly()
{
    return (0666 & ~CurrentUmask() & S_IWUSR) == 0;
}

// Read-only is the absence of the owner's write bit; a folder never is.
static bool IsReadOnly(const struct stat& st)
{
    return !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

long ReadFull(int fd, void* buffer, size_t size)
{
    size_t total = 0;
    while (total < size) {
        ssize_t got = sys::Read(fd, (char*)buffer + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += (size_t)got;
    }
    return (long)total;
}

// A write of every byte asked answers what the program knew it would; only
// a short or failed one may bring news. Once it has ended, what was read
// ahead of any file is forgotten: this may be the same file, through
// another descriptor.
bool WriteFull(int fd, const void* buffer, size_t size, size_t* written)
{
    size_t total = 0;
    bool ok = true;
    while (ok && total < size) {
        ssize_t put;
        {
            sys::CallerJudgesNews judge;
            put = sys::Write(fd, (const char*)buffer + total, size - total);
        }
        if (put != (ssize_t)(size - total))
            sys::CountReturnedCall();
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = ENOSPC;
        ok = put > 0;
        total += ok ? (size_t)put : 0;
    }
    ForgetReadAhead();
    if (written != NULL)
        *written = total;
    return ok;
}

bool IsReadOnly(const std::string& host)
{
    struct stat st;
    return StatHost(host, st) && IsReadOnly(st);
}

// Opens for reading a file its folder's index lists as a regular file: no
// device or FIFO whose open could do anything, so it is opened first and
// looked at on its descriptor (one path walk, not two). Refused as the
// general open refuses, should it have become something else meanwhile.
static int OpenListedFile(const std::string& host, const HeldFolderRef& folder, DWORD* error,
                          bool* existed, uint64_t* sizeSeen)
{
    int fd = OpenHostFile(host, folder, O_CLOEXEC | O_NONBLOCK | O_RDONLY, 0);
    struct stat st;
    if (fd < 0 || sys::Fstat(fd, &st) != 0) {
        *error = ErrorFromErrno(errno);
        if (fd >= 0)
            sys::Close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        sys::Close(fd);
        *error = ERROR_ACCESS_DENIED;  // a folder, a FIFO, a device: no file to open
        return -1;
    }
    *existed = true;
    if (sizeSeen != NULL)
        *sizeSeen = (uint64_t)st.st_size;
    *error = ERROR_SUCCESS;
    return fd;
}

int OpenWinFileAs(LPCSTR winPath, bool read, bool write, DWORD disposition, DWORD* error,
                  bool* existed, std::string* fullPath, uint64_t* sizeSeen)
{
    *existed = false;
    if (sizeSeen != NULL)
        *sizeSeen = 0;
    if (Device device = DeviceOfName(winPath); device != Device::None) {
        if (fullPath != NULL)
            *fullPath = winPath;
        return OpenDevice(device, error);
    }
    // The file GetTempFileNameA made in the call before, opened to be
    // written without truncation: that same empty file of ours, which no
    // lookup, box or prompt has come between, is the one the open finds.
    if (write && !read && (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS)) {
        int kept = TakeKeptFile(winPath, fullPath);
        if (kept >= 0) {
            *existed = true;
            *error = ERROR_SUCCESS;
            return kept;
        }
    }
    bool mayCreate =
        disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    std::string host;
    bool missing = false;
    bool plainFile = false;
    HeldFolderRef folder;
    if (!ToHostPath(winPath, mayCreate ? Lookup::MayCreate : Lookup::Existing, host, error,
                    fullPath, &missing, &plainFile, &folder))
        return -1;
    if (plainFile && read && !write && disposition == OPEN_EXISTING)
        return OpenListedFile(host, folder, error, existed, sizeSeen);

    // A name the lookup found missing is not looked at again: O_EXCL or
    // O_CREAT settle a race with another process making it meanwhile.
    struct stat st;
    *existed = !missing && StatHost(host, st);
    if (!missing && !*existed && errno != ENOENT) {
        *error = ErrorFromErrno(errno);  // a link loop, a folder we may not search
        return -1;
    }
    if (*existed && sizeSeen != NULL)
        *sizeSeen = (uint64_t)st.st_size;
    if (*existed && S_ISDIR(st.st_mode)) {
        *error = ERROR_ACCESS_DENIED;  // a directory is no file to open
        return -1;
    }
    if (*existed && !S_ISREG(st.st_mode)) {
        *error = ERROR_ACCESS_DENIED;  // a FIFO, socket or device: no file either
        return -1;
    }
    if (*existed && disposition == CREATE_NEW) {
        *error = ERROR_FILE_EXISTS;
        return -1;
    }
    // An open that changes nothing by itself (no truncation) is asked
    // whether it may write once it is made, on its own descriptor.
    bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    bool askOnceOpen = *existed && write && !truncates;
    if (*existed && (write || truncates) &&
        (*error = RefusalToChange(host, st, Change::Write, askOnceOpen ? kMarksAskedLater : -1)) !=
            ERROR_SUCCESS)
        return -1;
    if (!*existed && !mayCreate) {
        *error = ERROR_FILE_NOT_FOUND;
        return -1;
    }

    // Opened for reading too where it may be, so that a share mode can be
    // held on it (file_guard.cpp); never blocking, should a FIFO take the
    // name meanwhile.
    int flags = O_CLOEXEC | O_NONBLOCK | (write ? O_RDWR : O_RDONLY);
    if (mayCreate)
        flags |= O_CREAT;
    if (disposition == CREATE_NEW)
        flags |= O_EXCL;
    if (truncates)
        flags |= O_TRUNC;
    int fd = OpenHostFile(host, folder, flags, 0666);
    if (fd < 0 && errno == EACCES && write && !read)
        fd = OpenHostFile(host, folder, (flags & ~O_RDWR) | O_WRONLY, 0666);
    if (fd < 0) {
        *error = ErrorFromErrno(errno);
        return -1;
    }
    if (askOnceOpen && (*error = RefusalToChange(host, st, Change::Write, fd)) != ERROR_SUCCESS) {
        sys::Close(fd);
        return -1;
    }
    if (!*existed)
        NoteNameAdded(host, false);
    *error = ERROR_SUCCESS;
    return fd;
}

int OpenWinFile(LPCSTR winPath, Open mode, DWORD* error, std::string* fullPath)
{
    bool existed;
    switch (mode) {
    case Open::Read:
        return OpenWinFileAs(winPath, true, false, OPEN_EXISTING, error, &existed, fullPath);
    case Open::Write:
        return OpenWinFileAs(winPath, false, true, OPEN_EXISTING, error, &existed, fullPath);
    case Open::CreateAlways:
        return OpenWinFileAs(winPath, false, true, CREATE_ALWAYS, error, &existed, fullPath);
    case Open::CreateNew:
        return OpenWinFileAs(winPath, false, true, CREATE_NEW, error, &existed, fullPath);
    }
    return -1;
}

// File handles are multiples of four, as kernel handles are, so that no
// descriptor is ever a null or invalid handle value.
HANDLE HandleFromFd(int fd)
{
    StateOf(fd, true)->store(kOpen | kAtStart);  // a descriptor just opened, at its first byte
    return (HANDLE)(UINT_PTR)((fd + 1) * 4);
}

// The state of an open file handle, its descriptor in *fd; NULL for a
// handle that is not one.
static std::atomic<uint32_t>* OpenFileState(HANDLE handle, int* fd)
{
    UINT_PTR value = (UINT_PTR)handle;
    if (value == 0 || value % 4 != 0 || value > (UINT_PTR)INT32_MAX)
        return NULL;
    *fd = (int)(value / 4) - 1;
    std::atomic<uint32_t>* state = StateOf(*fd, false);
    return state != NULL && (state->load() & kOpen) != 0 ? state : NULL;
}

// Changes an open file handle's state to its flags of `keep` and those of
// `set`, in one step. The state before, or 0 for a handle that is not an
// open file's (left as it is).
static uint32_t ChangeState(HANDLE handle, int* fd, uint32_t keep, uint32_t set)
{
    std::atomic<uint32_t>* state = OpenFileState(handle, fd);
    uint32_t was = state != NULL ? state->load() : 0;
    while ((was & kOpen) != 0 && !state->compare_exchange_weak(was, (was & keep) | set))
        continue;  // another thread changed it meanwhile: again, from what it made
    return (was & kOpen) != 0 ? was : 0;
}

// The put-off seek is done once the state says it is not due: two threads
// that use one handle's position at once race on it, as on Windows.
int FdFromHandle(HANDLE handle, bool* fromStart)
{
    int fd = -1;
    uint32_t was = ChangeState(handle, &fd, 0, kOpen);  // the caller may move it
    if (was == 0)
        return -1;
    off_t due = (off_t)(was >> kSeekShift);
    if (fromStart != NULL)
        *fromStart = (was & kAtStart) != 0 || ((was & kSeekDue) != 0 && due == 0);
    if (was & kSeekDue)
        sys::Lseek(fd, due, SEEK_SET);  // cannot fail: a file or a device, within what was read
    return fd;
}

int FdFromHandleAnyPosition(HANDLE handle)
{
    int fd = -1;
    return OpenFileState(handle, &fd) != NULL ? fd : -1;
}

// The handle is being closed: no longer valid from now on. Its descriptor,
// or -1 when it is not an open file handle.
static int ForgetHandle(HANDLE handle)
{
    int fd = -1;
    if (ChangeState(handle, &fd, 0, 0) == 0)
        return -1;
    ForgetReadAhead();  // its descriptor may be another file's next
    return fd;
}

// Puts off the rewind of an open file handle's descriptor; false for a
// handle that is not one.
static bool PutOffRewind(HANDLE handle)
{
    int fd = -1;
    return ChangeState(handle, &fd, kFlags, kSeekDue) != 0;
}

// Whether a seek of the open file handle is put off; *at gets where to.
static bool SeekPutOff(HANDLE handle, uint32_t* at)
{
    int fd = -1;
    std::atomic<uint32_t>* state = OpenFileState(handle, &fd);
    uint32_t now = state != NULL ? state->load() : 0;
    *at = now >> kSeekShift;
    return (now & kSeekDue) != 0;
}

// The handle's descriptor has read `moved` bytes from the first and given
// the caller `given` of them: its position is `given`, the seek there put
// off.
static void PutOffSeekBack(HANDLE handle, size_t given, size_t moved)
{
    int fd = -1;
    if (moved > given)
        ChangeState(handle, &fd, kFlags, kSeekDue | (uint32_t)(given << kSeekShift));
}

static DWORD WindowsAttributes(const std::string& host, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (IsReadOnly(st))
        attributes |= FILE_ATTRIBUTE_READONLY;
    size_t slash = host.find_last_of('/');
    if (host.compare(slash + 1, 1, ".") == 0)
        attributes |= FILE_ATTRIBUTE_HIDDEN;  // Wine's rule for dot files
    return attributes;
}

DWORD AttributesOfHost(const std::string& host)
{
    struct stat st;
    return StatHost(host, st) ? WindowsAttributes(host, st) : INVALID_FILE_ATTRIBUTES;
}

}  // namespace layer

using layer::FdFromHandle;

// Maps a Win32 path for one of the calls below; on failure sets the last
// error as the call itself would.
static bool ResolveForCall(LPCSTR winPath, layer::Lookup lookup, std::string& host)
{
    DWORD error;
    if (layer::ToHostPath(winPath, lookup, host, &error))
        return true;
    SetLastError(error);
    return false;
}

// CreateFileA: opens or creates a file; only regular files are opened. A
// share mode without FILE_SHARE_WRITE or FILE_SHARE_DELETE holds the file
// against writing or deleting by every other open, in any process.
extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE)
{
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool read = (dwDesiredAccess & GENERIC_READ) != 0;
    // FILE_APPEND_DATA without GENERIC_WRITE: every write goes to the end.
    bool appendOnly =
        (dwDesiredAccess & FILE_APPEND_DATA) != 0 && (dwDesiredAccess & GENERIC_WRITE) == 0;
    bool write = (dwDesiredAccess & GENERIC_WRITE) != 0 || appendOnly;
    DWORD error;
    bool existed;
    int fd = layer::OpenWinFileAs(lpFileName, read, write, dwCreationDisposition, &error, &existed);
    if (fd < 0) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    layer::HoldHandleAgainstChange(fd, (dwShareMode & FILE_SHARE_WRITE) == 0,
                                   (dwShareMode & FILE_SHARE_DELETE) == 0);
    if (appendOnly)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
    // The attribute is for a file the open made: a device (NUL is /dev/null)
    // keeps its mode.
    if (!existed && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) &&
        layer::DeviceOfName(lpFileName) == layer::Device::None)
        sys::Fchmod(fd, 0444 & ~layer::CurrentUmask());
    bool reportsExisting =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return layer::HandleFromFd(fd);
}

// ReadFile: reads until the count is met or the file ends; a read at the end
// succeeds with 0 bytes.
extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPVOID)
{
    if (lpNumberOfBytesRead != NULL)
        *lpNumberOfBytesRead = 0;
    bool fromStart = false;
    int fd = FdFromHandle(hFile, &fromStart);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size_t moved = 0;
    long got = fromStart ? layer::ReadFromFirstByte(fd, lpBuffer, nNumberOfBytesToRead, &moved)
                         : layer::ReadFull(fd, lpBuffer, nNumberOfBytesToRead);
    if (got < 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    layer::PutOffSeekBack(hFile, (size_t)got, moved);
    if (lpNumberOfBytesRead != NULL)
        *lpNumberOfBytesRead = (DWORD)got;
    return TRUE;
}

// WriteFile: writes everything or fails (a full disk is ERROR_DISK_FULL).
extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPVOID)
{
    if (lpNumberOfBytesWritten != NULL)
        *lpNumberOfBytesWritten = 0;
    int fd = FdFromHandle(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size_t written = 0;
    bool ok = layer::WriteFull(fd, lpBuffer, nNumberOfBytesToWrite, &written);
    if (lpNumberOfBytesWritten != NULL)
        *lpNumberOfBytesWritten = (DWORD)written;
    if (!ok)
        SetLastError(layer::ErrorFromErrno(errno));
    return ok;
}

// GetFileSize: low 32 bits returned, high 32 bits through the pointer.
extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    struct stat st;
    int fd = layer::FdFromHandleAnyPosition(hFile);
    if (fd < 0 || sys::Fstat(fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    if (lpFileSizeHigh != NULL)
        *lpFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)st.st_size;
}

// SetFilePointer: moves a file handle's position. The 64-bit distance is
// lDistanceToMove with *lpDistanceToMoveHigh as its high half, when given;
// the new position's low half is returned (its high half in
// *lpDistanceToMoveHigh). A position before the start is
// ERROR_NEGATIVE_SEEK.
extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                                       PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    // A rewind answers 0 for a file and a device alike, and cannot fail.
    bool rewind = dwMoveMethod == FILE_BEGIN && lDistanceToMove == 0 &&
                  (lpDistanceToMoveHigh == NULL || *lpDistanceToMoveHigh == 0);
    if (rewind && layer::PutOffRewind(hFile)) {
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    // A question for the position answers a seek put off, without it.
    uint32_t due;
    bool query = dwMoveMethod == FILE_CURRENT && lDistanceToMove == 0 &&
                 (lpDistanceToMoveHigh == NULL || *lpDistanceToMoveHigh == 0);
    if (query && layer::SeekPutOff(hFile, &due)) {
        SetLastError(ERROR_SUCCESS);
        return due;
    }
    int fd = FdFromHandle(hFile);
    if (fd < 0 || dwMoveMethod > FILE_END) {
        SetLastError(fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t distance = lpDistanceToMoveHigh != NULL
                           ? (int64_t)(((uint64_t)(uint32_t)*lpDistanceToMoveHigh << 32) |
                                       (uint32_t)lDistanceToMove)
                           : (int64_t)lDistanceToMove;
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t at = sys::Lseek(fd, (off_t)distance, kWhence[dwMoveMethod]);
    if (at < 0) {
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : layer::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh != NULL)
        *lpDistanceToMoveHigh = (LONG)((uint64_t)at >> 32);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)at;
}

// CloseHandle: closes a file or mutex handle; anything else is an invalid
// handle.
extern "C" BOOL WINAPI CloseHandle(HANDLE hObject)
{
    int fd = layer::ForgetHandle(hObject);
    if (fd < 0 && layer::CloseSyncHandle(hObject))
        return TRUE;
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!layer::KeepUnnamedAtClose(fd))  // a temporary file not yet named stays ours
        sys::Close(fd);
    return TRUE;
}

// The data of one descriptor onto another; false with errno set.
static bool CopyData(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        long got = layer::ReadFull(in, buffer, sizeof(buffer));
        if (got <= 0)
            return got == 0;
        if (!layer::WriteFull(out, buffer, (size_t)got, NULL))
            return false;
    }
}

// Whether CopyFileA may go ahead: the source a regular file, the target
// not the source itself and free to be written. Sets the last error if not.
static bool MayCopy(const std::string& targetHost, const struct stat& source, BOOL failIfExists,
                    bool* targetExists)
{
    struct stat target;
    DWORD error = ERROR_SUCCESS;
    *targetExists = sys::Stat(targetHost.c_str(), &target) == 0;
    if (S_ISDIR(source.st_mode))
        error = ERROR_ACCESS_DENIED;
    else if (!S_ISREG(source.st_mode))
        error = ERROR_INVALID_PARAMETER;  // a FIFO or device, as Wine answers
    else if (*targetExists && failIfExists)
        error = ERROR_FILE_EXISTS;
    else if (*targetExists && target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        error = ERROR_SHARING_VIOLATION;
    else if (*targetExists)
        error = layer::RefusalToChange(targetHost, target, layer::Change::Write);
    if (error != ERROR_SUCCESS)
        SetLastError(error);
    return error == ERROR_SUCCESS;
}

// CopyFileA: copies data, attributes and write time, overwriting an existing
// file unless bFailIfExists; the attributes also over a file that is there,
// as Windows documents it (Wine keeps that file's own). A read-only or held
// target, a directory, a
// source that is no regular file, or a file copied onto itself fails, as on
// Windows; a copy that fails part way leaves no target.
extern "C" BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                                 BOOL bFailIfExists)
{
    std::string sourceHost;
    std::string targetHost;
    struct stat source;
    bool targetExists;
    layer::Device from = layer::DeviceOfName(lpExistingFileName);
    layer::Device to = layer::DeviceOfName(lpNewFileName);
    if (from != layer::Device::None) {
        SetLastError(layer::DeviceRefusal(from, true));
        return FALSE;
    }
    if (!ResolveForCall(lpExistingFileName, layer::Lookup::Existing, sourceHost) ||
        (to == layer::Device::None &&
         !ResolveForCall(lpNewFileName, layer::Lookup::MayCreate, targetHost)))
        return FALSE;
    if (sys::Stat(sourceHost.c_str(), &source) != 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    if (to != layer::Device::None) {  // a sink takes the copy, which goes nowhere
        DWORD refusal =
            S_ISREG(source.st_mode) ? layer::DeviceRefusal(to, false) : ERROR_INVALID_PARAMETER;
        SetLastError(refusal);
        return refusal == ERROR_SUCCESS;
    }
    if (!MayCopy(targetHost, source, bFailIfExists, &targetExists))
        return FALSE;

    int in = sys::Open(sourceHost.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    int out =
        in < 0 ? -1 : sys::Open(targetHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = out >= 0 && CopyData(in, out);
    int savedErrno = errno;
    if (ok) {
        struct timespec times[2] = {source.st_atim, source.st_mtim};
        sys::Futimens(out, times);
        sys::Fchmod(out, source.st_mode & 07777);
    }
    if (in >= 0)
        sys::Close(in);
    if (out >= 0)
        sys::Close(out);
    if (out >= 0 && !targetExists)
        layer::NoteNameAdded(targetHost, false);
    if (!ok) {
        if (out >= 0 && sys::Unlink(targetHost.c_str()) == 0)
            layer::NoteNameRemoved(targetHost);
        SetLastError(layer::ErrorFromErrno(savedErrno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// DeleteFileA: removes a file; directories, read-only files, the file of a
// loaded library and one held without FILE_SHARE_DELETE are refused.
extern "C" BOOL WINAPI DeleteFileA(LPCSTR lpFileName)
{
    if (layer::Device device = layer::DeviceOfName(lpFileName); device != layer::Device::None) {
        SetLastError(layer::DeviceRefusal(device, true));
        return FALSE;
    }
    // The temporary file not yet named, closed: gone with its descriptor.
    if (layer::DropUnnamedFile(lpFileName)) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    std::string host;
    if (!ResolveForCall(lpFileName, layer::Lookup::Existing, host))
        return FALSE;
    // A link is removed itself; a link to a folder may go, a folder not.
    struct stat st;
    struct stat target;
    DWORD refusal = ERROR_SUCCESS;
    if (sys::Lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        refusal = ERROR_ACCESS_DENIED;
    else if (sys::Stat(host.c_str(), &target) == 0 && !S_ISDIR(target.st_mode))
        refusal = layer::RefusalToChange(host, target, layer::Change::Delete);
    if (refusal != ERROR_SUCCESS) {
        SetLastError(refusal);
        return FALSE;
    }
    if (sys::Unlink(host.c_str()) != 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    layer::NoteNameRemoved(host);
    return TRUE;
}

// CreateDirectoryA: creates one directory; its parent must exist.
extern "C" BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    std::string host;
    std::string path = lpPathName != NULL ? lpPathName : "";
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();  // "NEW\" is the directory NEW
    if (!ResolveForCall(path.c_str(), layer::Lookup::MayCreate, host))
        return FALSE;
    if (sys::Mkdir(host.c_str(), 0777) != 0) {
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : layer::ErrorFromErrno(errno));
        return FALSE;
    }
    layer::NoteNameAdded(host, true);
    return TRUE;
}

// GetFileAttributesA: directory, read-only, archive, and hidden for dot files.
extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    std::string host;
    if (!ResolveForCall(lpFileName, layer::Lookup::Existing, host))
        return INVALID_FILE_ATTRIBUTES;
    return layer::AttributesOfHost(host);
}

// SetFileAttributesA: only read-only has a Linux form (the write bits); the
// other attributes are accepted and not kept. FILE_ATTRIBUTE_NORMAL clears
// read-only.
extern "C" BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    std::string host;
    if (!ResolveForCall(lpFileName, layer::Lookup::Existing, host))
        return FALSE;
    struct stat st;
    if (sys::Stat(host.c_str(), &st) != 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~(mode_t)0222;
    else if ((mode & S_IWUSR) == 0)
        mode |= S_IWUSR | (0022 & ~layer::CurrentUmask());
    if (mode != (st.st_mode & 07777) && sys::Chmod(host.c_str(), mode) != 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
