#include "listfile/mfcdll_pass.h"

#include "messages/messages.h"
#include "listfile/entry_install.h"
#include "listfile/list_entry.h"
#include "listfile/list_file.h"
#include "listfile/section_walk.h"
#include "paths/path_ops.h"
#include "sysdll/system_dll_offer.h"

// This pass's own box, written here rather than in res/strings.def: its text
// ends in "file" where IDS_NO_EXTRACTOR of the Files pass ends in "files".
#define MFC_NO_EXTRACTOR_TEXT "ZADivevu.DLL not loaded, cannot decompress LSZ file"
#define MFC_NO_EXTRACTOR_CAPTION "Error"

static void ShowNoExtractorMfc(void)
{
    ShowMessageBox(NULL, MFC_NO_EXTRACTOR_TEXT, MFC_NO_EXTRACTOR_CAPTION, MB_OK);
}

// Installs the entries below "[MFCDLL]"; 0 when one fails.
static int InstallMfcDllEntries(ListFile& list, LPCSTR sourceDir, LPCSTR destDir)
{
    CHAR line[MAX_PATH];
    SectionWalk walk;
    StartSectionWalk(walk, LIST_PASS_MFCDLL);
    for (;;) {
        ZeroMemory(line, sizeof(line));  // cleared before each read, unlike the Files pass's line
        if (!ReadListLine(list, line))
            return 1;
        if (WalkListLine(walk, line) != WALK_ENTRY)
            continue;

        // MAX_PATH fields, where the Files pass has 256: a piece of MAX_PATH - 1 always fits.
        ListEntry<MAX_PATH> entry;
        ParseListEntry(line, entry);
        EntryPlace place = {"mfcdll", list.pieceLine};
        if (!InstallListEntry(place, sourceDir, destDir, entry.source, entry.target,
                              ShowNoExtractorMfc))
            return 0;
    }
}

// Copies every MFC*.DLL of the destination directory into the system
// directory where the version rule lets it win, each one whole. A failed copy
// is passed over and leaves the installed DLL as it was.
static void SweepMfcDlls(LPCSTR destDir, LPCSTR systemDir)
{
    CHAR pattern[MAX_PATH];
    ZeroMemory(pattern, sizeof(pattern));
    if (!JoinPath(pattern, destDir, MFC_DLL_PATTERN))
        return;

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;

    do {
        LPCSTR name = found.cFileName[0] != '\0' ? found.cFileName : found.cAlternateFileName;
        CHAR sourcePath[MAX_PATH];
        CHAR targetPath[MAX_PATH];
        ZeroMemory(sourcePath, sizeof(sourcePath));
        ZeroMemory(targetPath, sizeof(targetPath));
        if (JoinPath(sourcePath, destDir, name) && JoinPath(targetPath, systemDir, name))
            OfferToSystemDirectory(sourcePath, targetPath, SYSTEM_OFFER_SWEEP);
    } while (FindNextFileA(search, &found));

    FindClose(search);
}

int ProcessMfcDllSection(LPCSTR listPath, LPCSTR sourceDir, LPCSTR destDir)
{
    CHAR systemDir[MAX_PATH];
    ZeroMemory(systemDir, sizeof(systemDir));
    GetSystemDirectoryA(systemDir, MAX_PATH);
    AddBackslash(systemDir);

    ListFile list;
    if (!OpenListFile(list, listPath))
        return 0;

    int result = InstallMfcDllEntries(list, sourceDir, destDir);
    if (result)
        SweepMfcDlls(destDir, systemDir);

    CloseListFile(list);
    return result;
}
