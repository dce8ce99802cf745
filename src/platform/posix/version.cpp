// The version library: a PE file's version resource read straight from the
// file (32-bit and 64-bit images alike), and its fixed record looked up in
// the copy. Only the root block "\" is answered; the string and translation
// blocks are not needed here and are refused.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"
#include "platform/posix/version_pe.h"

namespace {

// VS_VERSION_INFO's header: wLength, wValueLength, wType, then the key
// (L"VS_VERSION_INFO") with its NUL, then padding to a 32-bit boundary,
// then the value.
const uint32_t kRootHeaderSize = 6;

// Opens a Win32 path, a relative one searched for as the version library
// searches (layer::FindLibraryFile),
// and finds its version resource. Returns the descriptor (to be closed by
// the caller) or -1 with the last error set.
// O_NONBLOCK: a FIFO named as a DLL must not hold the caller up.
int OpenVersionResource(LPCSTR path, layer::PeResourceSpan* span)
{
    DWORD error = ERROR_FILE_NOT_FOUND;
    std::string host;
    struct stat st;
    if (path == NULL || *path == '\0' ||
        !layer::FindLibraryFile(path, layer::LibrarySearch::Version, host, &error)) {
        SetLastError(error);
        return -1;
    }
    // The empty name and a folder's name name no file: the folder found
    // for them is not read as one.
    if (sys::Stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    int fd = sys::Open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        SetLastError(layer::ErrorFromErrno(errno));
        return -1;
    }
    if (!layer::FindPeVersionResource(fd, span, &error) || span->size < kRootHeaderSize) {
        sys::Close(fd);
        SetLastError(error != ERROR_SUCCESS ? error : ERROR_RESOURCE_DATA_NOT_FOUND);
        return -1;
    }
    return fd;
}

}  // namespace

// GetFileVersionInfoSizeA: the size of the file's version resource, 0 when
// the file is missing, is no PE image, is damaged or has no version
// resource. The handle it gives is always 0, as the platform documents.
extern "C" DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle)
{
    if (lpdwHandle != NULL)
        *lpdwHandle = 0;
    layer::PeResourceSpan span;
    int fd = OpenVersionResource(lptstrFilename, &span);
    if (fd < 0)
        return 0;
    sys::Close(fd);
    return span.size;
}

// GetFileVersionInfoA: copies the version resource into the caller's block,
// cut to dwLen bytes when the block is smaller (dwHandle is ignored). A cut
// copy gets its root length cut to match, so that VerQueryValueA, which has
// only that length to go by, never reads past the caller's block.
extern "C" BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                           LPVOID lpData)
{
    (void)dwHandle;
    if (lpData == NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwLen < kRootHeaderSize) {  // too small to hold even the root's lengths
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    layer::PeResourceSpan span;
    int fd = OpenVersionResource(lptstrFilename, &span);
    if (fd < 0)
        return FALSE;
    const DWORD copied = span.size < dwLen ? span.size : dwLen;
    const bool read = layer::ReadPaddedAt(fd, span.fileOffset, lpData, copied);
    sys::Close(fd);
    if (!read) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    uint8_t* block = (uint8_t*)lpData;
    if (layer::Le16(block) > copied) {  // then copied < 0x10000
        block[0] = (uint8_t)(copied & 0xFF);
        block[1] = (uint8_t)(copied >> 8);
    }
    return TRUE;
}

// VerQueryValueA for "\" (or a null sub-block): the VS_FIXEDFILEINFO inside the block and its
// length. The value is where the block's layout puts it, after the key and
// its padding, whatever the key's letters and the record's signature, as
// Wine's version library reads it. It must hold a whole record inside the
// root's length, the only bound the block carries; anything else is no
// record (FALSE, length 0). A value length past the root's length is
// answered with the part inside it.
extern "C" BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer,
                                      PUINT puLen)
{
    if (puLen != NULL)
        *puLen = 0;
    if (pBlock == NULL || lplpBuffer == NULL)
        return FALSE;
    // "\" alone names the root; so do an empty name, no name at all, and
    // extra backslashes.
    for (const char* p = lpSubBlock != NULL ? lpSubBlock : ""; *p != '\0'; p++)
        if (*p != '\\')
            return FALSE;

    const uint8_t* block = (const uint8_t*)pBlock;
    const uint32_t length = layer::Le16(block);
    const uint32_t valueLength = layer::Le16(block + 2);
    uint32_t keyEnd = kRootHeaderSize;  // the key's NUL
    while (keyEnd + 2 <= length && layer::Le16(block + keyEnd) != 0)
        keyEnd += 2;
    const uint32_t valueOffset = (keyEnd + 2 + 3) & ~3u;
    if (valueLength < sizeof(VS_FIXEDFILEINFO) || valueOffset + sizeof(VS_FIXEDFILEINFO) > length)
        return FALSE;

    *lplpBuffer = (LPVOID)(block + valueOffset);
    const uint32_t inside = length - valueOffset < valueLength ? length - valueOffset : valueLength;
    if (puLen != NULL)  // a test may ask for a shorter one (fault_seam.h)
        *puLen = fault_seam::FixedInfoLength() != 0 ? fault_seam::FixedInfoLength() : inside;
    return TRUE;
}
