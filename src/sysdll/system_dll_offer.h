// Offering a new copy of a DLL to the system directory.
#ifndef LSTINST_SYSTEM_DLL_OFFER_H
#define LSTINST_SYSTEM_DLL_OFFER_H

#include "platform/platform.h"

// Puts `newCopy` in place of `installedFile` when the version rule says it
// wins, whole, while holding the system directory's mutex, so that a second
// run decides only after the first one's DLL is in place. When the rule
// said replace and the replacement failed, a warning box names the DLL,
// shown after the mutex is let go. Returns 1 when the new copy is in place.
int OfferToSystemDirectory(LPCSTR newCopy, LPCSTR installedFile);

#endif
