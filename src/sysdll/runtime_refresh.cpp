#include "sysdll/runtime_refresh.h"

#include "messages/process_handles.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "expand/expand_file.h"
#include "expand/extractor.h"
#include "paths/file_probe.h"
#include "paths/path_ops.h"
#include "paths/whole_file.h"
#include "sysdll/system_dll_offer.h"
#include "sysdll/system_offer.h"

struct RuntimeDll {
    UINT packedName;    // in the source directory
    UINT unpackedName;  // in the destination and system directories
};

static const RuntimeDll kRuntimeDlls[] = {
    {IDS_MFC30_PACKED, IDS_MFC30_DLL},
    {IDS_MSVCRT20_PACKED, IDS_MSVCRT20_DLL},
};

// The run log's record of a run-time DLL that is not offered (no packed
// file, no scratch file, a failed expansion): its installed version alone.
static void LogRuntimeDll(const RuntimeDll& dll, LPCSTR result)
{
    if (!RunLogActive())
        return;
    SystemOffer offer;
    StartSystemOffer(offer);
    CHAR systemDir[MAX_PATH];
    CHAR installedFile[MAX_PATH];
    ZeroMemory(systemDir, sizeof(systemDir));
    GetSystemDirectoryA(systemDir, MAX_PATH);
    if (BuildFilePath(installedFile, systemDir, LoadText(dll.unpackedName, 0)))
        NoteSystemOffer(offer, NULL, installedFile);
    LogSystemOffer(SYSTEM_OFFER_RUNTIME, LoadText(dll.unpackedName, 0), offer, result);
}

// The destination directory is the scratch place: the DLL is expanded into a
// temporary file of its own there, offered to the system directory, and
// deleted again. Never under the DLL's own name: a file of that name in the
// destination (a program's private copy, or the installed DLL itself when
// the destination is the system directory) stays as it is, and two runs at
// once each read the copy they expanded.
static void RefreshRuntimeDll(const RuntimeDll& dll, LPCSTR sourceDir, LPCSTR destDir)
{
    CHAR probePath[MAX_PATH];
    if (!BuildFilePath(probePath, sourceDir, LoadText(dll.packedName, 0)) ||
        !FileExists(probePath)) {
        LogRuntimeDll(dll, "skipped");
        return;
    }

    // Without a scratch file there is nothing to offer; the passes meet the
    // same destination and report it.
    CHAR scratchPath[MAX_PATH];
    if (GetTempFileNameA(destDir, TEMP_FILE_PREFIX, 0, scratchPath) == 0) {
        LogRuntimeDll(dll, "failed");
        return;
    }

    // ExpandFile joins the destination directory and the scratch file's name
    // into the path GetTempFileNameA made.
    LPCSTR sourceName = LoadText(dll.packedName, 0);
    int expanded =
        ExpandFile(g_hwndOwner, sourceDir, destDir, sourceName, FileNamePart(scratchPath));

    CHAR systemDir[MAX_PATH];
    ZeroMemory(systemDir, sizeof(systemDir));
    GetSystemDirectoryA(systemDir, MAX_PATH);

    // A failed expansion leaves a damaged or empty file: never offer it.
    CHAR installedFile[MAX_PATH];
    if (expanded && BuildFilePath(installedFile, systemDir, LoadText(dll.unpackedName, 0)))
        OfferToSystemDirectory(scratchPath, installedFile, SYSTEM_OFFER_RUNTIME);
    else
        LogRuntimeDll(dll, "failed");
    DeleteFileA(scratchPath);
}

int PrepareRuntime(LPCSTR sourceDir, LPCSTR destDir)
{
    for (const RuntimeDll& dll : kRuntimeDlls)
        RefreshRuntimeDll(dll, sourceDir, destDir);
    return LoadExtractor(sourceDir, destDir);
}
