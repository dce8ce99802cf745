// Putting a new copy of a DLL in place of the one in the system directory.
#ifndef LSTINST_REPLACE_INSTALLED_H
#define LSTINST_REPLACE_INSTALLED_H

#include "platform/platform.h"

// Copies `newCopy` into a unique temporary file beside `installedFile`, then
// renames it over `installedFile` in one step, written through to the disk,
// so that the installed file is at every moment the old DLL or the whole new
// one, never part of one. Returns 1 when the new copy is in place; 0 when it
// is not, with the installed file as it was and the temporary file removed.
int ReplaceInstalledFile(LPCSTR newCopy, LPCSTR installedFile);

#endif
