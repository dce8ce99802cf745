// Process-wide values that WinMain sets before any job runs.
#ifndef LSTINST_PROCESS_HANDLES_H
#define LSTINST_PROCESS_HANDLES_H

#include "platform/platform.h"

extern HINSTANCE g_hInstance;  // module whose string table LoadText reads
extern HWND g_hwndOwner;       // owner of every box; null for the whole run

#endif
