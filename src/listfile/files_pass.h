// The Files pass: installs the entries of the "[Files]" section.
#ifndef LSTINST_FILES_PASS_H
#define LSTINST_FILES_PASS_H

#include "platform/platform.h"

// Name fields of this pass: up to 255 characters, so a longer name fails its
// entry; the MFCDLL pass keeps MAX_PATH fields, which every piece fits.
#define FILES_NAME_WIDTH 256

// Returns 1 when every entry from "[Files]" to "[MFCDLL]" or the end of the
// file was installed, 0 when the list cannot be read or an entry failed.
int ProcessFilesSection(LPCSTR listPath, LPCSTR sourceDir, LPCSTR destDir);

#endif
