// The extractor library ZADIVEVU.DLL, which unpacks ".LSZ" files.
#ifndef LSTINST_EXTRACTOR_H
#define LSTINST_EXTRACTOR_H

#include "platform/platform.h"

#define EXTRACTOR_ENTRY_NAME "ZKExtractFile"

// ZKExtractFile(owner, source directory, destination directory, upper-cased
// source name, 0, 1): non-zero for success.
typedef LONG(WINAPI* ZKEXTRACTFILE)(HWND owner, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName,
                                    LONG reserved, LONG mode);

struct ExtractorState {
    ZKEXTRACTFILE entryPoint;  // null until resolved
    HMODULE module;            // null until loaded; never unloaded
};

extern ExtractorState g_extractor;

// Copies the library from `sourceDir` to `destDir`, loads it from there and
// resolves ZKExtractFile. Returns 1 when the entry point is resolved.
int LoadExtractor(LPCSTR sourceDir, LPCSTR destDir);

#endif
