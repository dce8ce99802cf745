// Whether a file is there: openable for reading, or found by a folder search.
#ifndef LSTINST_FILE_PROBE_H
#define LSTINST_FILE_PROBE_H

#include "platform/platform.h"

// 1 when `path` opens for reading with read sharing, else 0. The handle is
// closed at once: nothing stays open.
int FileExists(LPCSTR path);

// 1 when a folder search finds `path` (a file or a folder, whatever its
// sharing or attributes), else 0. This is how the version rule asks whether
// a DLL is installed, so everything that reports on its decision asks so too.
int FileIsListed(LPCSTR path);

#endif
