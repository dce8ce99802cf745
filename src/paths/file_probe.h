// Whether a file can be opened for reading.
#ifndef LSTINST_FILE_PROBE_H
#define LSTINST_FILE_PROBE_H

#include "platform/platform.h"

// 1 when `path` opens for reading with read sharing, else 0. The handle is
// closed at once: nothing stays open.
int FileExists(LPCSTR path);

#endif
