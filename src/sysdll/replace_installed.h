// Putting a new copy of a DLL in place of the one in the system directory.
#ifndef LSTINST_REPLACE_INSTALLED_H
#define LSTINST_REPLACE_INSTALLED_H

#include "platform/platform.h"

// What the tool's temporary files are called: "LST", a number, ".tmp".
#define TEMP_FILE_PREFIX "LST"

// Copies `newCopy` into a unique temporary file of `systemDir`, then renames
// it over `installedFile` in one step, so that the installed file is at every
// moment the old DLL or the whole new one, never part of one. Returns 1 when
// the new copy is in place; 0 when it is not, with the installed file as it
// was and the temporary file removed.
int ReplaceInstalledFile(LPCSTR newCopy, LPCSTR installedFile, LPCSTR systemDir);

#endif
