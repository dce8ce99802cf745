// The run log's record of one list entry.
#ifndef LSTINST_ENTRY_LOG_H
#define LSTINST_ENTRY_LOG_H

#include "platform/platform.h"

// Where an entry stands: its pass ("mfcdll" or "files") and its file line.
struct EntryPlace {
    LPCSTR pass;
    int line;
};

// Writes {"event":"entry","pass":..,"line":..,"source":..,"target":..,
// "kind":..,"size":..,"result":..}: the kind is what the source is ("lsz",
// "szdd", "plain", null when it cannot be read) or "device" for a target
// Windows opens as a device (no file appears), the size the bytes the
// installed file holds (0 for a device, null for an archive or a failed
// entry).
void LogListEntry(const EntryPlace& place, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName,
                  LPCSTR targetName, int installed);

#endif
