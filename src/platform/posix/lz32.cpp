// LZ32 (lz32.dll): LZOpenFileA, LZCopy and LZClose over the layer's files.
// A file opened for reading that starts with a whole "SZDD" header is a
// compressed file, expanded by LZCopy; any other file, one too short to hold
// the header included, is copied unchanged.
// Handles are the layer's kernel file handles, as LZOpenFileA hands back the
// OpenFile handle on Windows; compressed files also hold one of LZ32's 16
// decompression states.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/posix/layer.h"
#include "platform/posix/lz32_szdd.h"

namespace {

constexpr size_t kMaxCompressedOpen = 16;  // LZ32's table of decompression states
constexpr size_t kCopyBlock = size_t(1) << 20;

struct CompressedState {
    SzddHeader header;
};

std::mutex g_lock;
std::map<int, CompressedState> g_compressed;  // by host descriptor

int FdOfLzHandle(INT handle)
{
    if (handle <= 0)
        return -1;
    return layer::FdFromHandle((HANDLE)(UINT_PTR)handle);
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
    std::string name = full.empty() ? std::string(path) : full;
    size_t size = name.size() < OFS_MAXPATHNAME - 1 ? name.size() : OFS_MAXPATHNAME - 1;
    memcpy(record->szPathName, name.data(), size);
    record->szPathName[size] = '\0';
}

int OpenForStyle(LPCSTR path, WORD style, DWORD* error, std::string* full)
{
    bool create = (style & OF_CREATE) != 0;
    switch (style & 3) {
    case OF_WRITE:
        return layer::OpenWinFile(path, create ? layer::Open::CreateAlways : layer::Open::Write,
                                  error, full);
    case OF_READWRITE: {
        bool existed;
        return layer::OpenWinFileAs(path, true, true, create ? CREATE_ALWAYS : OPEN_EXISTING, error,
                                    &existed, full);
    }
    default:
        return layer::OpenWinFile(path, create ? layer::Open::CreateAlways : layer::Open::Read,
                                  error, full);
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

long ReadFd(void* context, uint8_t* buffer, size_t size)
{
    return layer::ReadFull(*(int*)context, buffer, size);  // -1 on a read error
}

bool WriteFd(void* context, const uint8_t* buffer, size_t size)
{
    return layer::WriteFull(*(int*)context, buffer, size, NULL);  // false on ENOSPC and the like
}

LONG ByteCount(uint64_t count)
{
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)count;
}

LONG CopyPlain(int from, int to)
{
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCopyBlock]);
    if (!block)
        return LZERROR_GLOBALLOC;
    uint64_t total = 0;
    for (;;) {
        long got = ReadFd(&from, block.get(), kCopyBlock);
        if (got < 0)
            return LZERROR_READ;
        if (got == 0)
            return ByteCount(total);
        if (!WriteFd(&to, block.get(), (size_t)got))
            return LZERROR_WRITE;
        total += (uint64_t)got;
    }
}

}  // namespace

// OpenFile (kernel32), the open that LZ32's are made of: opens a file for
// the style's access, creating or truncating it with OF_CREATE. With
// OF_PROMPT a file that cannot be found brings up the Retry/Cancel prompt
// until it is found or the user cancels. A name of 128 characters or more
// does not fit the record and is refused before anything is opened or
// prompted for. OF_SHARE_EXCLUSIVE and OF_SHARE_DENY_WRITE hold the file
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
    if (strlen(lpFileName) >= OFS_MAXPATHNAME) {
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
    for (;;) {
        full.clear();
        fd = OpenForStyle(lpFileName, style, &error, &full);
        if (fd >= 0 || create || (style & OF_PROMPT) == 0 || !IsMissingFile(error) ||
            !layer::PromptRetryCancel(lpFileName))
            break;
    }
    if (fd < 0 && error == ERROR_ACCESS_DENIED && IsOtherThanFile(lpFileName))
        error = ERROR_FILE_NOT_FOUND;  // OpenFile's answer for a FIFO or device, under Wine

    WORD share = style & 0x70;
    if (fd >= 0 && share != OF_SHARE_COMPAT && share != OF_SHARE_DENY_NONE)
        layer::HoldAgainstChange(fd, share != OF_SHARE_DENY_READ, true, false);
    FillOfStruct(lpReOpenBuff, lpFileName, full, fd >= 0 ? ERROR_SUCCESS : error);
    if (fd < 0) {
        SetLastError(error);
        return HFILE_ERROR;
    }
    return (HFILE)(UINT_PTR)layer::HandleFromFd(fd);
}

namespace {

// Reads the header of `fd` in place and, for a whole SZDD header, sets up
// the file's decompression and positions it after the header. A plain file
// is positioned at its first byte, unless `atStart` says it is there
// already. An LZERROR code, or 0.
INT InitDecompression(int fd, bool atStart)
{
    uint8_t head[SZDD_HEADER_SIZE];
    ssize_t got = sys::Pread(fd, head, sizeof(head), 0);
    if (got < 0) {  // neither plain nor compressed for certain
        SetLastError(layer::ErrorFromErrno(errno));
        return LZERROR_BADINHANDLE;
    }
    CompressedState state{};
    state.header = ReadSzddHeader(head, (size_t)got);
    std::lock_guard<std::mutex> guard(g_lock);
    if (state.header.complete && g_compressed.size() >= kMaxCompressedOpen)
        return LZERROR_GLOBALLOC;
    off_t start = state.header.complete ? (off_t)SZDD_HEADER_SIZE : 0;
    if ((start != 0 || !atStart) && sys::Lseek(fd, start, SEEK_SET) != start) {
        SetLastError(layer::ErrorFromErrno(errno));
        return LZERROR_BADINHANDLE;
    }
    if (state.header.complete)
        g_compressed[fd] = state;
    return 0;
}

}  // namespace

// LZInit: reads the header of the open file hfSource (from its first byte,
// wherever its position is). A file that starts with a whole SZDD header
// gets one of LZ32's 16 decompression states and is positioned after the
// header; any other file is positioned at its first byte, to be copied
// whole. Returns hfSource, LZERROR_GLOBALLOC when 16 compressed files are
// open already, LZERROR_BADINHANDLE for a handle that is not an open file
// or one whose header cannot be read (its kind is then unknown). On an
// error the file stays open, the caller's to close.
extern "C" INT WINAPI LZInit(INT hfSource)
{
    int fd = FdOfLzHandle(hfSource);
    if (fd < 0)
        return LZERROR_BADINHANDLE;
    INT result = InitDecompression(fd, false);
    return result < 0 ? result : hfSource;
}

// LZOpenFileA: OpenFile, then, for a file opened for reading, what LZInit
// does. Results: a handle; LZERROR_BADINHANDLE when the file cannot be
// opened (or the prompt was cancelled, or the name has 128 characters or
// more) or its header cannot be read; LZERROR_GLOBALLOC when 16 compressed
// files are open already.
extern "C" INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle)
{
    HFILE file = OpenFile(lpFileName, lpReOpenBuf, wStyle);
    if (file == HFILE_ERROR)
        return LZERROR_BADINHANDLE;
    if ((wStyle & 3) != OF_READ || (wStyle & OF_CREATE) != 0)
        return file;
    INT result = InitDecompression(FdOfLzHandle(file), true);  // just opened: at its start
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
    int from = FdOfLzHandle(hfSource);
    if (from < 0)
        return LZERROR_BADINHANDLE;
    int to = FdOfLzHandle(hfDest);
    if (to < 0)
        return LZERROR_BADOUTHANDLE;

    CompressedState state;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto found = g_compressed.find(from);
        if (found == g_compressed.end())
            return CopyPlain(from, to);
        state = found->second;
    }
    if (state.header.mode != SZDD_MODE_A)
        return LZERROR_READ;
    uint64_t written = 0;
    switch (layer::ExpandSzddData(ReadFd, &from, WriteFd, &to, &written)) {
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
    int fd = FdOfLzHandle(hFile);
    if (fd < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_compressed.erase(fd);
    }
    CloseHandle((HANDLE)(UINT_PTR)hFile);
}
