// Offering a new copy of a DLL to the system directory.
#ifndef LSTINST_SYSTEM_DLL_OFFER_H
#define LSTINST_SYSTEM_DLL_OFFER_H

#include "platform/platform.h"

// The run log's two kinds of offer: a run-time DLL, and one the sweep offers.
#define SYSTEM_OFFER_RUNTIME "runtime"
#define SYSTEM_OFFER_SWEEP "sweep"

// Puts `newCopy` in place of `installedFile` when the version rule says it
// wins, whole, while holding the system directory's mutex, so that a second
// run decides only after the first one's DLL is in place. When the rule
// said replace and the replacement failed, a warning box names the DLL,
// shown after the mutex is let go. Returns 1 when the new copy is in place.
// The offer goes into the run log as a record of `logEvent`, before the box.
int OfferToSystemDirectory(LPCSTR newCopy, LPCSTR installedFile, LPCSTR logEvent);

#endif
