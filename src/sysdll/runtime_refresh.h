// Refreshing MFC30.DLL and MSVCRT20.DLL in the system directory, then
// loading the extractor library.
#ifndef LSTINST_RUNTIME_REFRESH_H
#define LSTINST_RUNTIME_REFRESH_H

#include "platform/platform.h"

// Returns LoadExtractor's result; the DLLs do not enter it.
int PrepareRuntime(LPCSTR sourceDir, LPCSTR destDir);

#endif
