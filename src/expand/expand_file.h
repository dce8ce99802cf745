// Expanding one file of the source directory into the destination directory.
#ifndef LSTINST_EXPAND_FILE_H
#define LSTINST_EXPAND_FILE_H

#include "platform/platform.h"

// Expands `sourceName` of `sourceDir` into `targetName` of `destDir` through
// LZ32, which copies an uncompressed file unchanged. Returns 1 when the file
// was written; on failure shows a "Decompression Error" box owned by `owner`
// and returns 0. The names are read before any text is loaded, so they may
// live in the text slots.
int ExpandFile(HWND owner, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName, LPCSTR targetName);

// 1 when `sourcePath`, which LZCopy answered with `copied`, is a damaged
// source: a damaged header, or fewer bytes than its header names; else 0.
int IsDamagedSource(LPCSTR sourcePath, LONG copied);

#endif
