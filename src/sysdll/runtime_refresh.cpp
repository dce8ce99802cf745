#include "sysdll/runtime_refresh.h"

#include "messages/process_handles.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "expand/expand_file.h"
#include "expand/extractor.h"
#include "paths/file_probe.h"
#include "paths/path_ops.h"
#include "sysdll/version_rule.h"

struct RuntimeDll {
    UINT packedName;    // in the source directory
    UINT unpackedName;  // in the destination and system directories
};

static const RuntimeDll kRuntimeDlls[] = {
    {IDS_MFC30_PACKED, IDS_MFC30_DLL},
    {IDS_MSVCRT20_PACKED, IDS_MSVCRT20_DLL},
};

// The destination directory is the scratch place: the DLL is expanded
// there, offered to the system directory, and deleted again.
static void RefreshRuntimeDll(const RuntimeDll& dll, LPCSTR sourceDir, LPCSTR destDir)
{
    CHAR probePath[MAX_PATH];
    if (!BuildFilePath(probePath, sourceDir, LoadText(dll.packedName, 0)) || !FileExists(probePath))
        return;

    LPCSTR targetName = LoadText(dll.unpackedName, 1);
    LPCSTR sourceName = LoadText(dll.packedName, 0);
    int expanded = ExpandFile(g_hwndOwner, sourceDir, destDir, sourceName, targetName);

    CHAR systemDir[MAX_PATH];
    ZeroMemory(systemDir, sizeof(systemDir));
    GetSystemDirectoryA(systemDir, MAX_PATH);

    CHAR newCopy[MAX_PATH];
    CHAR installedFile[MAX_PATH];
    if (!BuildFilePath(newCopy, destDir, LoadText(dll.unpackedName, 0)))
        return;
    int installedPathFits =
        BuildFilePath(installedFile, systemDir, LoadText(dll.unpackedName, 0)) != NULL;

    // A failed expansion leaves a damaged or stale file: never offer it.
    if (expanded && installedPathFits && ShouldReplace(newCopy, installedFile))
        CopyFileA(newCopy, installedFile, FALSE);
    DeleteFileA(newCopy);
}

int PrepareRuntime(LPCSTR sourceDir, LPCSTR destDir)
{
    for (const RuntimeDll& dll : kRuntimeDlls)
        RefreshRuntimeDll(dll, sourceDir, destDir);
    return LoadExtractor(sourceDir, destDir);
}
