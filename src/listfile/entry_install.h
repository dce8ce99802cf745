// Installing one list entry, the same way in both passes.
#ifndef LSTINST_ENTRY_INSTALL_H
#define LSTINST_ENTRY_INSTALL_H

#include "platform/platform.h"
#include "listfile/entry_log.h"

// Shows the pass's own box for an extractor entry while the extractor library
// is not usable.
typedef void (*NoExtractorBox)(void);

// Hands the entry to ExpandFile, or an extractor entry to ZKExtractFile.
// Returns the entry's outcome; 0 ends the pass. An extractor entry while the
// entry point is not resolved shows `showNoExtractor` and gives 0: the file
// was not installed, and the pass must not report success for it. The
// outcome goes into the run log as the entry at `place`.
int InstallListEntry(const EntryPlace& place, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName,
                     LPCSTR targetName, NoExtractorBox showNoExtractor);

#endif
