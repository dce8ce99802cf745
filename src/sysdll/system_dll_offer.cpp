/*
 * Decides on one system DLL and replaces it under a lock, then reports the outcome. The versions
 * are noted before ReplaceInstalledFile can change the installed file. The log record and the
 * warning box come after the unlock, so a box left open keeps no other run waiting.
 */
#include "sysdll/system_dll_offer.h"

#include "messages/messages.h"
#include "messages/string_ids.h"
#include "paths/path_ops.h"
#include "sysdll/replace_installed.h"
#include "sysdll/system_dir_lock.h"
#include "sysdll/system_offer.h"
#include "sysdll/version_rule.h"

// "<name> in the system directory could not be updated. ..."
static void ShowNotUpdatedBox(LPCSTR dllName)
{
    CHAR text[2 * MAX_PATH];
    lstrcpyA(text, dllName);
    lstrcatA(text, LoadText(IDS_SYSTEM_DLL_NOT_UPDATED, 0));
    ShowMessageBox(NULL, text, LoadText(IDS_ERROR_CAPTION, 1), MB_ICONWARNING);
}

int OfferToSystemDirectory(LPCSTR newCopy, LPCSTR installedFile, LPCSTR logEvent)
{
    SystemOffer offer;
    StartSystemOffer(offer);
    HANDLE lock = LockSystemDirectory();
    NoteSystemOffer(offer, newCopy, installedFile);
    int wanted = ShouldReplace(newCopy, installedFile);
    int replaced = wanted && ReplaceInstalledFile(newCopy, installedFile);
    UnlockSystemDirectory(lock);

    if (RunLogActive()) {
        offer.decision = wanted ? OFFER_REPLACE : OFFER_KEEP;
        // A DLL the rule keeps counts as "ok"; "failed" means a wanted replacement was not made.
        LogSystemOffer(logEvent, FileNamePart(installedFile), offer,
                       !wanted || replaced ? "ok" : "failed");
    }

    if (wanted && !replaced)
        ShowNotUpdatedBox(FileNamePart(installedFile));
    return replaced;
}
