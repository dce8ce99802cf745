#include "expand/expand_file.h"

#include "expand/source_header.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "paths/path_ops.h"

// Create or truncate, write only, and nobody else writes while we do.
#define DEST_OPEN_STYLE (OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE)

static int ShowDecompressionError(HWND owner, UINT textId)
{
    LPCSTR caption = LoadText(IDS_LZ_CAPTION, 1);
    LPCSTR text = LoadText(textId, 0);
    MessageBoxA(owner, text, caption, MB_ICONWARNING);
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
    switch (ReadSourceHeader(sourcePath, &expandedLength)) {
    case SOURCE_DAMAGED: return 1;
    case SOURCE_COMPRESSED: return copied >= 0 && (DWORD)copied < expandedLength;
    default: return 0;
    }
}

int ExpandFile(HWND owner, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName, LPCSTR targetName)
{
    CHAR sourcePath[MAX_PATH];
    CHAR destPath[MAX_PATH];
    OFSTRUCT openBuffer;
    ZeroMemory(&openBuffer, sizeof(openBuffer));
    openBuffer.cBytes = sizeof(openBuffer);

    if (!BuildFilePath(sourcePath, sourceDir, sourceName) ||
        !BuildFilePath(destPath, destDir, targetName))
        return ShowDecompressionError(owner, IDS_PATH_TOO_LONG);

    INT source = LZOpenFileA(sourcePath, &openBuffer, OF_PROMPT);
    if (source == LZERROR_BADINHANDLE)
        return ShowDecompressionError(owner, IDS_LZ_BAD_SOURCE);
    if (source == LZERROR_GLOBALLOC)
        return ShowDecompressionError(owner, IDS_LZ_TOO_MANY_FILES);

    // A destination that fails to open is reported by LZCopy, which LZ32
    // answers with LZERROR_BADOUTHANDLE; some LZ32s give LZERROR_WRITE
    // instead, so the failed open itself names the box.
    INT dest = LZOpenFileA(destPath, &openBuffer, DEST_OPEN_STYLE);
    LONG copied = LZCopy(source, dest);

    LZClose(source);
    if (dest >= 0)
        LZClose(dest);

    if (dest < 0)
        return ShowDecompressionError(owner, IDS_LZ_BAD_DEST);
    if (IsDamagedSource(sourcePath, copied))
        return ShowDecompressionError(owner, IDS_LZ_BAD_FORMAT);
    if (copied < 0)
        return ShowDecompressionError(owner, CopyErrorText(copied));
    return 1;
}
