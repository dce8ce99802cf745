// Refreshing MFC30.DLL and MSVCRT20.DLL in the system directory, then
// loading the extractor library.
#ifndef LSTINST_RUNTIME_REFRESH_H
#define LSTINST_RUNTIME_REFRESH_H

#include "platform/platform.h"

// Returns LoadExtractor's result; the DLLs do not enter it. WinMain does not
// look at it: the run goes on whatever the refresh achieved, and each pass
// reports a missing extractor itself. The result stays part of the
// interface all the same.
int PrepareRuntime(LPCSTR sourceDir, LPCSTR destDir);

#endif
