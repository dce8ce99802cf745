// LZ32 (lz32.dll): LZOpenFileA, LZCopy and LZClose over the layer's files.
// A file opened for reading that starts with a whole "SZDD" header is a
// compressed file, expanded by LZCopy; any other file, one too short to hold
// the header included, is copied unchanged.
// Handles are the layer's kernel file handles, as LZOpenFileA hands back the
// OpenFile handle on Windows; compressed files also hold one of LZ32's 16
// decompression states.
#include <errno.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"
#include "platform/posix/lz32_szdd.h"

namespace {

constexpr size_t kMaxCompressedOpen = 16;  // LZ32's table of decompression states
constexpr size_t kCopyBlock = size_t(1) << 20;
constexpr size_t kSmallCopyBlock = size_t(16) << 10;  // copied through the stack
// From this length on, a compressed file is written on a second thread while
// it is decoded, into room reserved for the whole of it first. Smaller ones
// stay on one thread: starting a thread costs more than it wins there.
constexpr uint64_t kThreadedLength = uint64_t(2) << 20;

// What LZ32 knows of a host descriptor, in a table indexed by it:
// descriptors are small numbers, each open taking the lowest one free.
struct LzFile {
    enum Kind {
        Unseen,     // LZInit has not looked at it
        Plain,      // copied whole
        Compressed  // holds one of LZ32's decompression states
    } kind = Unseen;
    SzddHeader header{};
    uint64_t at = 0;                 // where LZCopy reads next, with pread
    uint64_t sizeSeen = UINT64_MAX;  // when OpenFile opened it for reading, else unknown
};

std::mutex g_lock;
std::vector<LzFile> g_files;  // by host descriptor
size_t g_compressedOpen = 0;  // entries of kind Compressed: LZ32's decompression states in use

// The descriptor's entry, the table grown to hold it; g_lock held.
LzFile& FileEntry(int fd)
{
    if ((size_t)fd >= g_files.size())
        g_files.resize((size_t)fd + 1);
    return g_files[fd];
}

// What LZ32 knows of the descriptor, or nothing when it knows nothing;
// g_lock held.
LzFile KnownFile(int fd)
{
    return (size_t)fd < g_files.size() ? g_files[fd] : LzFile();
}

// Sets the descriptor's entry, counting the decompression states in use;
// g_lock held.
void SetFileEntry(int fd, const LzFile& file)
{
    LzFile& entry = FileEntry(fd);
    g_compressedOpen -= entry.kind == LzFile::Compressed;
    g_compressedOpen += file.kind == LzFile::Compressed;
    entry = file;
}

// A second LZCopy of the same source goes on from `at`, where this one
// ended, unless the source has been closed or looked at again meanwhile.
void GoOnFrom(int fd, LzFile::Kind kind, uint64_t at)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if ((size_t)fd < g_files.size() && g_files[fd].kind == kind)
        g_files[fd].at = at;
}

int FdOfLzHandle(INT handle)
{
    if (handle <= 0)
        return -1;
    return layer::FdFromHandle((HANDLE)(UINT_PTR)handle);
}

// For the uses that read with pread or close: a rewind put off stays so.
int FdOfLzHandleAnyPosition(INT handle)
{
    if (handle <= 0)
        return -1;
    return layer::FdFromHandleAnyPosition((HANDLE)(UINT_PTR)handle);
}

// Before a read from the descriptor's position: a rewind SetFilePointer put
// off is done now.
void DoPutOffRewind(INT handle)
{
    FdOfLzHandle(handle);
}

// OpenFile records the fully qualified name: `full`, the path as the open
// mapped it, or the path as given when it could not be mapped. Cut to the
// record's 128 bytes. A failed open sets only the error and the name: the
// record's size and disk fields stay as the caller set them, as on Windows.
void FillOfStruct(LPOFSTRUCT record, LPCSTR path, const std::string& full, DWORD error)
{
    if (record == NULL)
        return;
    if (error == ERROR_SUCCESS) {
        record->cBytes = (BYTE)sizeof(OFSTRUCT);
        record->fFixedDisk = 1;
    }
    record->nErrCode = (WORD)error;
    const char* name = full.empty() ? path : full.c_str();
    size_t size = strnlen(name, OFS_MAXPATHNAME - 1);
    memcpy(record->szPathName, name, size);
    record->szPathName[size] = '\0';
}

// Whether the full path of `path` fits the record (127 characters and a
// NUL), as OpenFile asks: a short name in a deep current directory does
// not, a long one whose ".." leaves a short path does. A full path spelled
// with a drive that already fits needs no working out.
bool FitsOfStruct(LPCSTR path)
{
    size_t length = strlen(path);
    bool absolute = length >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (absolute && length < OFS_MAXPATHNAME)
        return true;
    std::string full;
    if (!layer::FullWinPathSpelling(path, full))
        return length < OFS_MAXPATHNAME;  // the open itself says what is wrong
    return full.size() < OFS_MAXPATHNAME;
}

int OpenForStyle(LPCSTR path, WORD style, DWORD* error, std::string* full, uint64_t* sizeSeen)
{
    bool create = (style & OF_CREATE) != 0;
    bool existed;
    switch (style & 3) {
    case OF_WRITE:
        return layer::OpenWinFile(path, create ? layer::Open::CreateAlways : layer::Open::Write,
                                  error, full);
    case OF_READWRITE:
        return layer::OpenWinFileAs(path, true, true, create ? CREATE_ALWAYS : OPEN_EXISTING, error,
                                    &existed, full);
    default:
        if (create)
            return layer::OpenWinFile(path, layer::Open::CreateAlways, error, full);
        return layer::OpenWinFileAs(path, true, false, OPEN_EXISTING, error, &existed, full,
                                    sizeSeen);
    }
}

// Whether the path names something that is neither a regular file nor a
// folder (a FIFO, a socket, a device), links followed.
bool IsOtherThanFile(LPCSTR path)
{
    std::string host;
    DWORD error;
    struct stat st;
    return layer::ToHostPath(path, layer::Lookup::Existing, host, &error) &&
           sys::Stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool IsMissingFile(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A source read where its size when opened is known. Only regular files are
// opened, and a regular file's read comes up short only at its end: so a
// read asks for one byte more than the size leaves where the buffer has room,
// and a short one, or one that reaches the size, ends the file with no read
// that only confirms the end. A file that has grown by the time that byte is
// asked for is read on to its new end. `at` < 0 reads from the descriptor's
// position, else from `at` with pread, taking first what a ReadFile from
// the first byte has read ahead, while that stands.
struct Source {
    int fd;
    int64_t at;
    uint64_t left;  // bytes the size seen leaves
    bool ended = false;
    bool readAhead = true;  // what was read ahead may serve
};

// Bytes read ahead, from the source's place on; 0 when none serve, and no
// later read looks for them.
size_t FromReadAhead(Source& source, uint8_t* buffer, size_t size)
{
    if (!source.readAhead || source.at < 0)
        return 0;
    bool ended = false;
    size_t copied = layer::CopyReadAhead(source.fd, (uint64_t)source.at, buffer, size, &ended);
    source.readAhead = copied > 0 && !ended;
    source.ended = ended;  // the file was whole there when read
    return copied;
}

// Takes `got` bytes read off the size seen and moves the place on. A file
// that has grown past that size is read on to wherever it ends now.
void Advance(Source& source, uint64_t got)
{
    source.left = got > source.left ? UINT64_MAX : source.left - got;
    if (source.at >= 0)
        source.at += (int64_t)got;
}

long ReadSource(void* context, uint8_t* buffer, size_t size)
{
    Source& source = *(Source*)context;
    if (source.ended || size == 0)
        return 0;
    ssize_t got = (ssize_t)FromReadAhead(source, buffer, size);
    if (source.ended || got > 0) {
        Advance(source, (uint64_t)got);
        return (long)got;
    }
    size_t asked = source.left < size ? (size_t)source.left + 1 : size;
    do {
        got = source.at < 0 ? sys::Read(source.fd, buffer, asked)
                            : sys::Pread(source.fd, buffer, asked, (off_t)source.at);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    Advance(source, (uint64_t)got);
    source.ended = (size_t)got < asked || source.left == 0;
    return (long)got;
}

bool WriteFd(void* context, const uint8_t* buffer, size_t size)
{
    return layer::WriteFull(*(int*)context, buffer, size, NULL);  // false on ENOSPC and the like
}

// Reserves room for `length` bytes in an empty destination written from its
// start, past its end only, so that its size stays what is written. A file
// system that cannot reserve (or a device) is written all the same. True
// when room was reserved.
bool ReserveRoom(int fd, uint64_t length)
{
    struct stat st;
    return sys::Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
           sys::Lseek(fd, 0, SEEK_CUR) == 0 &&
           sys::Fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)length) == 0;
}

LONG ByteCount(uint64_t count)
{
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)count;
}

// Copies the source to its end.
LONG CopyPlain(Source& source, int to, uint64_t sizeSeen)
{
    // A block no larger than the file needs (and its extra byte); a small
    // one on the stack, no allocation.
    size_t blockSize = sizeSeen < kCopyBlock ? (size_t)sizeSeen + 1 : kCopyBlock;
    uint8_t small[kSmallCopyBlock];
    std::unique_ptr<uint8_t[]> large;
    if (blockSize > sizeof(small)) {
        large.reset(new (std::nothrow) uint8_t[blockSize]);
        if (!large)
            return LZERROR_GLOBALLOC;
    }
    uint8_t* block = large ? large.get() : small;
    uint64_t total = 0;
    for (;;) {
        long got = ReadSource(&source, block, blockSize);
        if (got < 0)
            return LZERROR_READ;
        if (got == 0)
            return ByteCount(total);
        if (!WriteFd(&to, block, (size_t)got))
            return LZERROR_WRITE;
        total += (uint64_t)got;
    }
}

}  // namespace

// OpenFile (kernel32), the open that LZ32's are made of: opens a file for
// the style's access, creating or truncating it with OF_CREATE. With
// OF_PROMPT a file that cannot be found brings up the Retry/Cancel prompt
// until it is found or the user cancels. A name whose full path has 128
// characters or more does not fit the record and is refused before
// anything is opened or prompted for. OF_SHARE_EXCLUSIVE and OF_SHARE_DENY_WRITE hold the file
// against writing and deleting by every other open, in any process
// (file_guard.cpp). Only regular files are opened: a FIFO or a device gives
// ERROR_FILE_NOT_FOUND in the record, as OpenFile does. Returns a file
// handle, or HFILE_ERROR with the record's nErrCode and the last error set.
extern "C" HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle)
{
    if (lpFileName == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    if (!FitsOfStruct(lpFileName)) {
        FillOfStruct(lpReOpenBuff, lpFileName, std::string(), ERROR_INVALID_DATA);
        SetLastError(ERROR_INVALID_DATA);
        return HFILE_ERROR;
    }
    WORD style = (WORD)uStyle;
    bool create = (style & OF_CREATE) != 0;
    // OpenFile reads no device (NUL, COM1): not found and no prompt, as
    // under Wine.
    if (!create && (style & 3) == OF_READ &&
        layer::DeviceOfName(lpFileName) != layer::Device::None) {
        FillOfStruct(lpReOpenBuff, lpFileName, std::string(), ERROR_FILE_NOT_FOUND);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return HFILE_ERROR;
    }
    DWORD error = ERROR_SUCCESS;
    int fd;
    std::string full;
    uint64_t sizeSeen = UINT64_MAX;  // unknown
    for (;;) {
        full.clear();
        fd = OpenForStyle(lpFileName, style, &error, &full, &sizeSeen);
        if (fd >= 0 || create || (style & OF_PROMPT) == 0 || !IsMissingFile(error) ||
            !layer::PromptRetryCancel(lpFileName))
            break;
    }
    if (fd < 0 && error == ERROR_ACCESS_DENIED && IsOtherThanFile(lpFileName))
        error = ERROR_FILE_NOT_FOUND;  // OpenFile's answer for a FIFO or device, under Wine

    WORD share = style & 0x70;
    if (fd >= 0 && share != OF_SHARE_COMPAT && share != OF_SHARE_DENY_NONE)
        layer::HoldHandleAgainstChange(fd, share != OF_SHARE_DENY_READ, true);
    FillOfStruct(lpReOpenBuff, lpFileName, full, fd >= 0 ? ERROR_SUCCESS : error);
    if (fd < 0) {
        SetLastError(error);
        return HFILE_ERROR;
    }
    {
        // Anything known of a descriptor closed without LZClose, now reused, goes.
        LzFile file;
        if ((style & 3) == OF_READ && !create)
            file.sizeSeen = sizeSeen;
        std::lock_guard<std::mutex> guard(g_lock);
        SetFileEntry(fd, file);
    }
    return (HFILE)(UINT_PTR)layer::HandleFromFd(fd);
}

namespace {

// Reads the header of `fd` in place (or takes it from the caller's ReadFile
// of it, when `headerMayBeRead` and nothing has come between) and, for a
// whole SZDD header, sets up
// the file's decompression: its data is read with pread from after the
// header, wherever the file's position is. A plain file is copied whole,
// read with pread from its first byte. An LZERROR code, or 0.
INT InitDecompression(int fd, bool headerMayBeRead)
{
    uint8_t head[SZDD_HEADER_SIZE];
    ssize_t got = headerMayBeRead && layer::HeaderJustRead(fd, head)
                      ? (ssize_t)sizeof(head)
                      : sys::Pread(fd, head, sizeof(head), 0);
    if (got < 0) {  // neither plain nor compressed for certain
        SetLastError(layer::ErrorFromErrno(errno));
        return LZERROR_BADINHANDLE;
    }
    SzddHeader header = ReadSzddHeader(head, (size_t)got);
    std::lock_guard<std::mutex> guard(g_lock);
    if (header.complete && g_compressedOpen >= kMaxCompressedOpen)
        return LZERROR_GLOBALLOC;
    LzFile file = KnownFile(fd);  // its size seen stays
    file.kind = header.complete ? LzFile::Compressed : LzFile::Plain;
    file.header = header;
    file.at = header.complete ? SZDD_HEADER_SIZE : 0;
    SetFileEntry(fd, file);
    return 0;
}

}  // namespace

// LZInit: reads the header of the open file hfSource (from its first byte,
// wherever its position is). A file that starts with a whole SZDD header
// gets one of LZ32's 16 decompression states and LZCopy expands the data
// after the header; any other file LZCopy copies whole, from its first
// byte. Both are read with pread: the file's position is left alone. Returns hfSource,
// LZERROR_GLOBALLOC when 16 compressed files are open already, LZERROR_BADINHANDLE for a handle
// that is not an open file or one whose header cannot be read (its kind is then unknown). On an
// error the file stays open, the caller's to close.
extern "C" INT WINAPI LZInit(INT hfSource)
{
    int fd = FdOfLzHandleAnyPosition(hfSource);
    if (fd < 0)
        return LZERROR_BADINHANDLE;
    INT result = InitDecompression(fd, true);  // the caller may have just read the header
    return result < 0 ? result : hfSource;
}

// LZOpenFileA: OpenFile, then, for a file opened for reading, what LZInit
// does. Results: a handle; LZERROR_BADINHANDLE when the file cannot be
// opened (or the prompt was cancelled, or the full path has 128 characters
// or more) or its header cannot be read; LZERROR_GLOBALLOC when 16 compressed
// files are open already.
extern "C" INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle)
{
    HFILE file = OpenFile(lpFileName, lpReOpenBuf, wStyle);
    if (file == HFILE_ERROR)
        return LZERROR_BADINHANDLE;
    if ((wStyle & 3) != OF_READ || (wStyle & OF_CREATE) != 0)
        return file;
    INT result = InitDecompression(FdOfLzHandleAnyPosition(file), false);
    if (result < 0) {
        CloseHandle((HANDLE)(UINT_PTR)file);
        return result;
    }
    return file;
}

// LZCopy: expands a compressed source into the destination, or copies an
// uncompressed one, from the source's current position. A compressed source
// is decoded until its data ends, whatever length its header names: data
// cut short gives a short file and its length, as on Windows. Returns the
// bytes written, or LZERROR_BADINHANDLE / LZERROR_BADOUTHANDLE for handles
// that are not open, LZERROR_READ for a compressed file of a mode other than
// 'A' or one that cannot be read, LZERROR_WRITE when a write fails (disk
// full), LZERROR_GLOBALLOC when no buffer can be had.
extern "C" LONG WINAPI LZCopy(INT hfSource, INT hfDest)
{
    if (LONG answer = fault_seam::LzCopyAnswer())  // a test's (fault_seam.h)
        return answer;
    int from = FdOfLzHandleAnyPosition(hfSource);
    if (from < 0)
        return LZERROR_BADINHANDLE;
    int to = FdOfLzHandle(hfDest);
    if (to < 0)
        return LZERROR_BADOUTHANDLE;

    LzFile file;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        file = KnownFile(from);
    }
    if (file.kind != LzFile::Compressed) {
        // A file LZInit has not seen is read from its position.
        int64_t plainAt = file.kind == LzFile::Plain ? (int64_t)file.at : -1;
        if (plainAt < 0)
            DoPutOffRewind(hfSource);
        uint64_t left = file.sizeSeen;
        if (plainAt > 0 && left != UINT64_MAX)
            left = left > (uint64_t)plainAt ? left - (uint64_t)plainAt : 0;
        Source source{from, plainAt, left};
        LONG copied = CopyPlain(source, to, left);
        if (plainAt >= 0)
            GoOnFrom(from, LzFile::Plain, (uint64_t)source.at);
        return copied;
    }
    if (file.header.mode != SZDD_MODE_A)
        return LZERROR_READ;
    uint64_t left = file.sizeSeen > file.at ? file.sizeSeen - file.at : 0;
    Source source{from, (int64_t)file.at, left};
    layer::SzddExpandOptions options;
    options.outputHint = file.header.length;
    options.inputHint = file.sizeSeen == UINT64_MAX ? 0 : left;
    options.writerThread = file.header.length >= kThreadedLength;
    bool reserved = options.writerThread && ReserveRoom(to, file.header.length);
    uint64_t written = 0;
    layer::SzddResult result =
        layer::ExpandSzddData(ReadSource, &source, WriteFd, &to, &written, options);
    // Data that ended before the header's length leaves no reserved room
    // behind the file's end.
    if (reserved && written < file.header.length)
        sys::Ftruncate(to, (off_t)written);
    GoOnFrom(from, LzFile::Compressed, (uint64_t)source.at);
    switch (result) {
    case layer::SzddResult::Ok: return ByteCount(written);
    case layer::SzddResult::WriteFailed: return LZERROR_WRITE;
    case layer::SzddResult::NoMemory: return LZERROR_GLOBALLOC;
    case layer::SzddResult::ReadFailed: break;
    }
    return LZERROR_READ;
}

// LZClose: closes the file and frees its decompression state, if any.
// Invalid handles are ignored, as LZClose has no result.
extern "C" void WINAPI LZClose(INT hFile)
{
    int fd = FdOfLzHandleAnyPosition(hFile);
    if (fd < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        SetFileEntry(fd, LzFile());
    }
    CloseHandle((HANDLE)(UINT_PTR)hFile);
}
