/*
 * Routes one list entry by its source name, either to ExpandFile or to the extractor's entry
 * point, then logs the outcome and returns it unchanged to the pass.
 */
#include "listfile/entry_install.h"

#include "messages/process_handles.h"
#include "expand/expand_file.h"
#include "expand/extractor.h"
#include "listfile/list_entry.h"

#define EXTRACT_RESERVED 0
#define EXTRACT_MODE 1

static int InstallEntryFile(LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName, LPCSTR targetName,
                            NoExtractorBox showNoExtractor)
{
    // The search for ".LSZ" is case-sensitive; it finds "data.lsz" because ParseListEntry has
    // already upper-cased the name.
    if (!IsExtractorEntry(sourceName))
        return ExpandFile(g_hwndOwner, sourceDir, destDir, sourceName, targetName);

    if (g_extractor.entryPoint == NULL) {
        showNoExtractor();
        return 0;
    }
    return g_extractor.entryPoint(g_hwndOwner, sourceDir, destDir, sourceName, EXTRACT_RESERVED,
                                  EXTRACT_MODE);
}

int InstallListEntry(const EntryPlace& place, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName,
                     LPCSTR targetName, NoExtractorBox showNoExtractor)
{
    int installed = InstallEntryFile(sourceDir, destDir, sourceName, targetName, showNoExtractor);
    // Logged after the attempt, since the record measures the file just written.
    LogListEntry(place, sourceDir, destDir, sourceName, targetName, installed);
    return installed;
}
