// The MFCDLL pass: installs the entries below "[MFCDLL]", then offers every
// MFC*.DLL of the destination directory to the system directory.
#ifndef LSTINST_MFCDLL_PASS_H
#define LSTINST_MFCDLL_PASS_H

#include "platform/platform.h"

// What the sweep searches for in the destination directory.
#define MFC_DLL_PATTERN "MFC*.DLL"

// Returns 1 when every entry was installed and the sweep ran, 0 when the list
// cannot be opened or an entry failed (then there is no sweep).
int ProcessMfcDllSection(LPCSTR listPath, LPCSTR sourceDir, LPCSTR destDir);

#endif
