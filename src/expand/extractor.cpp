#include "expand/extractor.h"

#include "messages/messages.h"
#include "messages/string_ids.h"
#include "paths/path_ops.h"

ExtractorState g_extractor = {NULL, NULL};

int LoadExtractor(LPCSTR sourceDir, LPCSTR destDir)
{
    g_extractor.entryPoint = NULL;
    g_extractor.module = NULL;

    CHAR sourcePath[MAX_PATH];
    CHAR destPath[MAX_PATH];
    LPCSTR libraryName = LoadText(IDS_EXTRACTOR_DLL, 0);
    if (!BuildFilePath(sourcePath, sourceDir, libraryName) ||
        !BuildFilePath(destPath, destDir, libraryName))
        return 0;

    // The library always runs from the destination directory. A copy from a
    // read-only medium (a CD) is read-only too: clear the attribute of an
    // earlier run's copy, or this copy would be refused, and of the new copy,
    // or the next run's would be.
    SetFileAttributesA(destPath, FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(sourcePath, destPath, FALSE))
        return 0;
    SetFileAttributesA(destPath, FILE_ATTRIBUTE_NORMAL);

    // Loaded by its full path: a relative one (a destination typed as APP)
    // is searched for beside the program first, where the medium may hold
    // another library, or a folder, by that relative name.
    CHAR loadPath[MAX_PATH];
    if (!FullPathOf(loadPath, destPath))
        return 0;
    g_extractor.module = LoadLibraryA(loadPath);
    if (g_extractor.module == NULL)
        return 0;

    FARPROC entry = GetProcAddress(g_extractor.module, EXTRACTOR_ENTRY_NAME);
    // Through a generic function pointer: FARPROC has no arguments.
    g_extractor.entryPoint = (ZKEXTRACTFILE)(void (*)(void))entry;
    return g_extractor.entryPoint != NULL;
}
