#include "expand/expand_file.h"

#include "expand/source_header.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "paths/path_ops.h"
#include "paths/whole_file.h"
#include "winrules/win_names.h"

// A device: create or truncate, write only, and nobody else writes while we
// do.
#define DEVICE_OPEN_STYLE (OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE)
// The temporary file, which GetTempFileNameA has just made, empty: opened
// as it is, write only. Not truncated: on a file system such as ext4 the
// truncation of a file marks it for a flush at its close, a disk wait per
// entry.
#define TEMP_OPEN_STYLE (OF_SHARE_DENY_WRITE | OF_WRITE)

static int ShowDecompressionError(HWND owner, UINT textId)
{
    LPCSTR caption = LoadText(IDS_LZ_CAPTION, 1);
    LPCSTR text = LoadText(textId, 0);
    ShowMessageBox(owner, text, caption, MB_ICONWARNING);
    return 0;
}

// The text for a failed LZCopy. LZ32 defines more codes than the string
// table has texts for; none of them may pass as a success.
static UINT CopyErrorText(LONG result)
{
    switch (result) {
    case LZERROR_READ: return IDS_LZ_BAD_FORMAT;
    case LZERROR_BADOUTHANDLE: return IDS_LZ_BAD_DEST;
    case LZERROR_GLOBLOCK: return IDS_LZ_LOCK_FAILED;
    case LZERROR_WRITE: return IDS_LZ_WRITE_FAILED;
    default: return IDS_LZ_COPY_FAILED;
    }
}

// LZ32 decodes a compressed source until its data ends and calls a short
// result a success; it copies a header cut short as plain bytes and may
// answer an unknown mode with an empty file. So the source's own header
// decides: a damaged header, or fewer bytes written than the header names,
// is a damaged source, whatever LZCopy answered. More bytes than named
// (data after the end) pass, as LZ32 lets them.
int IsDamagedSource(LPCSTR sourcePath, LONG copied)
{
    DWORD expandedLength = 0;
    int kind = ReadSourceHeader(sourcePath, &expandedLength);
    return kind == SOURCE_DAMAGED || IsShortExpansion(kind, expandedLength, copied);
}

// A source opened once for both its header and its expansion.
struct OpenSource {
    INT handle;  // LZ32's
    int kind;    // SOURCE_NOT_COMPRESSED, SOURCE_COMPRESSED or SOURCE_DAMAGED
    DWORD expandedLength;
};

// Opens the source with the platform's prompt for a missing file (OpenFile,
// as LZOpenFileA does), reads its header, and hands the same file to LZ32.
// 0, or the text of a box with nothing left open.
static UINT OpenSourceFile(LPCSTR sourcePath, OpenSource* source)
{
    OFSTRUCT openBuffer;
    ZeroMemory(&openBuffer, sizeof(openBuffer));
    openBuffer.cBytes = sizeof(openBuffer);
    HFILE file = OpenFile(sourcePath, &openBuffer, OF_PROMPT);
    if (file == HFILE_ERROR)
        return IDS_LZ_BAD_SOURCE;

    HANDLE handle = (HANDLE)(INT_PTR)file;
    source->expandedLength = 0;
    source->kind = ReadOpenSourceHeader(handle, &source->expandedLength);
    UINT failure = IDS_LZ_BAD_SOURCE;
    if (source->kind == SOURCE_DAMAGED) {
        failure = IDS_LZ_BAD_FORMAT;
    } else if (SetFilePointer(handle, 0, NULL, FILE_BEGIN) == 0) {
        source->handle = LZInit(file);
        if (source->handle >= 0)
            return 0;
        if (source->handle == LZERROR_GLOBALLOC)
            failure = IDS_LZ_TOO_MANY_FILES;
    }
    CloseHandle(handle);
    return failure;
}

// What the copy into an opened destination came to: 0 when the file is
// whole, else the text of its box.
static UINT JudgeCopy(INT dest, const OpenSource& source, LONG copied)
{
    // A destination that fails to open is reported by LZCopy, which LZ32
    // answers with LZERROR_BADOUTHANDLE; some LZ32s give LZERROR_WRITE
    // instead, so the failed open itself names the box.
    if (dest < 0)
        return IDS_LZ_BAD_DEST;
    if (IsShortExpansion(source.kind, source.expandedLength, copied))
        return IDS_LZ_BAD_FORMAT;
    if (copied < 0)
        return CopyErrorText(copied);
    return 0;
}

// Expands the open `source` into `destPath`, opened with `style`, and
// closes it; 0 or a box's text.
static UINT ExpandInto(const OpenSource& source, LPSTR destPath, WORD style)
{
    OFSTRUCT openBuffer;
    ZeroMemory(&openBuffer, sizeof(openBuffer));
    openBuffer.cBytes = sizeof(openBuffer);
    INT dest = LZOpenFileA(destPath, &openBuffer, style);
    LONG copied = LZCopy(source.handle, dest);
    LZClose(source.handle);
    if (dest >= 0)
        LZClose(dest);
    return JudgeCopy(dest, source, copied);
}

// A file of that name that no rename may replace: a folder, or a read-only
// file (some platforms' MoveFileExA replaces one all the same).
static BOOL IsUnreplaceable(LPCSTR path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// Expands the open `source` into a temporary file beside `destPath` and
// renames that over `destPath` once it is whole, so that the file of that
// name is the one before the run until the new one replaces it at once. On
// a failure the temporary file is removed. 0 or a box's text.
static UINT ExpandWhole(const OpenSource& source, LPCSTR destPath)
{
    CHAR tempPath[MAX_PATH];
    if (IsUnreplaceable(destPath) || !MakeTempFileBeside(destPath, tempPath)) {
        LZClose(source.handle);
        return IDS_LZ_BAD_DEST;
    }
    UINT failure = ExpandInto(source, tempPath, TEMP_OPEN_STYLE);
    if (failure == 0 && !PutFileInPlace(tempPath, destPath, 0))
        failure = IDS_LZ_BAD_DEST;
    if (failure != 0)
        DeleteFileA(tempPath);
    return failure;
}

int ExpandFile(HWND owner, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName, LPCSTR targetName)
{
    CHAR sourcePath[MAX_PATH];
    CHAR destPath[MAX_PATH];
    if (!BuildFilePath(sourcePath, sourceDir, sourceName) ||
        !BuildFilePath(destPath, destDir, targetName))
        return ShowDecompressionError(owner, IDS_PATH_TOO_LONG);

    OpenSource source;
    UINT failure = OpenSourceFile(sourcePath, &source);
    if (failure != 0)
        return ShowDecompressionError(owner, failure);

    // A device (NUL, CON, COM1) is written as it is: there is no file to
    // replace, and the platform alone knows what writing it means.
    failure = IsWindowsDeviceName(FileNamePart(destPath))
                  ? ExpandInto(source, destPath, DEVICE_OPEN_STYLE)
                  : ExpandWhole(source, destPath);
    if (failure != 0)
        return ShowDecompressionError(owner, failure);
    return 1;
}
