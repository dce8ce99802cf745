/*
 * Writes one run log record per list entry, built from what is on disk once the install has been
 * tried. The source is opened again to tell its kind and the target to measure its size, so the
 * call belongs after the install. While the log is inactive, neither file is touched.
 */
#include "listfile/entry_log.h"

#include "expand/source_header.h"
#include "listfile/list_entry.h"
#include "paths/file_probe.h"
#include "paths/path_ops.h"
#include "runlog/run_log.h"
#include "winrules/win_names.h"

static LPCSTR SourceKind(LPCSTR sourceDir, LPCSTR sourceName)
{
    if (IsExtractorEntry(sourceName))
        return "lsz";
    CHAR sourcePath[MAX_PATH];
    if (!BuildFilePath(sourcePath, sourceDir, sourceName))
        return NULL;
    DWORD expandedLength = 0;
    // A damaged header also counts as "szdd": the signature alone decides the kind.
    if (ReadSourceHeader(sourcePath, &expandedLength) != SOURCE_NOT_COMPRESSED)
        return "szdd";
    // ReadSourceHeader gives the same answer for a file it cannot open, so this probe tells a
    // plain source from an unreadable one.
    return FileExists(sourcePath) ? "plain" : NULL;
}

// The installed file's size; 0 when it cannot be read.
static int InstalledSize(LPCSTR destDir, LPCSTR targetName, DWORD* size)
{
    CHAR targetPath[MAX_PATH];
    if (!BuildFilePath(targetPath, destDir, targetName))
        return 0;
    HANDLE file = CreateFileA(targetPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    *size = GetFileSize(file, &high);
    CloseHandle(file);
    // 0xFFFFFFFF is GetFileSize's failure value, and a nonzero high half means 4 GB or more, which
    // a DWORD cannot hold.
    return *size != 0xFFFFFFFFu && high == 0;
}

// A target that Windows opens as a device: the write went into it and no
// file of that name is in the folder.
static int WroteIntoDevice(LPCSTR destDir, LPCSTR targetName)
{
    if (!IsWindowsDeviceName(FileNamePart(targetName)))
        return 0;
    CHAR targetPath[MAX_PATH];
    if (!BuildFilePath(targetPath, destDir, targetName))
        return 0;
    // A device name can open with no file behind it, so the folder is searched instead.
    return !FileIsListed(targetPath);
}

void LogListEntry(const EntryPlace& place, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName,
                  LPCSTR targetName, int installed)
{
    if (!RunLogActive())
        return;
    LPCSTR kind = SourceKind(sourceDir, sourceName);
    // The extractor is not given targetName, so for its entries that name does not tell what was
    // written.
    int device = installed && !IsExtractorEntry(sourceName) && WroteIntoDevice(destDir, targetName);
    if (device)
        kind = "device";
    RunLogStart("entry");
    RunLogString("pass", place.pass);
    RunLogNumber("line", (DWORD)place.line);
    RunLogString("source", sourceName);
    RunLogString("target", targetName);
    RunLogString("kind", kind);
    DWORD size = 0;
    if (device)
        RunLogNumber("size", 0);
    else if (installed && !IsExtractorEntry(sourceName) &&
             InstalledSize(destDir, targetName, &size))
        RunLogNumber("size", size);
    else
        RunLogString("size", NULL);
    RunLogString("result", installed ? "ok" : "failed");
    RunLogFinish();
}
