/*
 * Gathers the versions of a new and an installed DLL into a SystemOffer and writes them as one run
 * log record. StartSystemOffer comes first: its zeroed flags make a version that was not read come
 * out as null. NoteSystemOffer has to run before a replacement, or both versions would describe
 * the same DLL.
 */
#include "sysdll/system_offer.h"

#include "paths/file_probe.h"
#include "sysdll/version_rule.h"

void StartSystemOffer(SystemOffer& offer)
{
    ZeroMemory(&offer, sizeof(offer));
    offer.decision = OFFER_UNDECIDED;
}

static BOOL ReadVersionText(LPCSTR path, CHAR (&text)[VERSION_TEXT_SIZE])
{
    DWORD version = 0;
    if (path == NULL || !GetFixedVersionField(path, VERSION_FILE_MS, &version))
        return FALSE;
    // A version of 0x0003000A becomes "3.10".
    FormatVersionText(version, text);
    return TRUE;
}

void NoteSystemOffer(SystemOffer& offer, LPCSTR newCopy, LPCSTR installedFile)
{
    if (!RunLogActive())
        return;
    offer.noted = TRUE;
    // Found as the rule finds it, so that "new" means what the rule took.
    offer.installedExists = FileIsListed(installedFile);
    offer.installedHasVersion =
        offer.installedExists && ReadVersionText(installedFile, offer.installedVersion);
    offer.newHasVersion = ReadVersionText(newCopy, offer.newVersion);
}

static LPCSTR DecisionName(const SystemOffer& offer)
{
    switch (offer.decision) {
    case OFFER_KEEP: return "keep";
    case OFFER_REPLACE: return offer.installedExists ? "replace" : "new";
    // OFFER_UNDECIDED ends here, and RunLogString writes the NULL as null.
    default: return NULL;
    }
}

void LogSystemOffer(LPCSTR event, LPCSTR dll, const SystemOffer& offer, LPCSTR result)
{
    RunLogStart(event);
    RunLogString("dll", dll);
    RunLogString("installed", offer.installedHasVersion ? offer.installedVersion : NULL);
    RunLogString("new", offer.newHasVersion ? offer.newVersion : NULL);
    RunLogString("decision", DecisionName(offer));
    RunLogString("result", result);
    RunLogFinish();
}
