// What the run log says of a DLL offered to the system directory: the two
// versions the rule weighs, its decision and whether the copy was made.
#ifndef LSTINST_SYSTEM_OFFER_H
#define LSTINST_SYSTEM_OFFER_H

#include "platform/platform.h"
#include "runlog/run_log.h"

#define OFFER_UNDECIDED 0  // the rule was not asked (the new copy was not made)
#define OFFER_KEEP 1
#define OFFER_REPLACE 2

struct SystemOffer {
    BOOL noted;
    BOOL installedExists;
    BOOL installedHasVersion;
    BOOL newHasVersion;
    CHAR installedVersion[VERSION_TEXT_SIZE];
    CHAR newVersion[VERSION_TEXT_SIZE];
    int decision;
};

// An offer of nothing yet: nothing noted, the rule not asked.
void StartSystemOffer(SystemOffer& offer);

// Reads the versions of `newCopy` (NULL: none was made) and of
// `installedFile`, before the rule changes anything; only while the run log
// is written.
void NoteSystemOffer(SystemOffer& offer, LPCSTR newCopy, LPCSTR installedFile);

// Writes {"event":EVENT,"dll":DLL,"installed":..,"new":..,"decision":..,
// "result":RESULT}; the decision is "new" where no file was installed.
void LogSystemOffer(LPCSTR event, LPCSTR dll, const SystemOffer& offer, LPCSTR result);

#endif
