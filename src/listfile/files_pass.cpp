/*
 * Installs the section's entries in file order and stops at the first failure; entries already
 * installed stay in place. Each line passes from ReadListLine through WalkListLine and
 * ParseListEntry to InstallListEntry.
 */
#include "listfile/files_pass.h"

#include "messages/messages.h"
#include "messages/string_ids.h"
#include "listfile/entry_install.h"
#include "listfile/list_entry.h"
#include "listfile/list_file.h"
#include "listfile/section_walk.h"
#include "paths/file_probe.h"

static void ShowNoExtractorFiles(void)
{
    ShowErrorBox(IDS_NO_EXTRACTOR);
}

int ProcessFilesSection(LPCSTR listPath, LPCSTR sourceDir, LPCSTR destDir)
{
    if (listPath == NULL || !FileExists(listPath))
        return 0;

    ListFile list;
    if (!OpenListFile(list, listPath))
        return 0;

    CHAR line[MAX_PATH];  // not cleared between reads: ReadListLine ends each piece with a NUL
    SectionWalk walk;
    StartSectionWalk(walk, LIST_PASS_FILES);
    // A list without "[Files]", or with no entries below it, still succeeds.
    int result = 1;
    while (ReadListLine(list, line)) {
        int action = WalkListLine(walk, line);
        if (action == WALK_PASS_ENDS)
            break;
        if (action != WALK_ENTRY)
            continue;

        ListEntry<FILES_NAME_WIDTH> entry;
        EntryPlace place = {"files", list.pieceLine};
        if (!ParseListEntry(line, entry)) {
            // ParseListEntry zero-fills both fields first, so a name that did not fit is logged as
            // an empty string.
            LogListEntry(place, sourceDir, destDir, entry.source, entry.target, 0);
            result = 0;
            break;
        }
        if (!InstallListEntry(place, sourceDir, destDir, entry.source, entry.target,
                              ShowNoExtractorFiles)) {
            result = 0;
            break;
        }
    }

    CloseListFile(list);
    return result;
}
