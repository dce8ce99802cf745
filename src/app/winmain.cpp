// The whole run: take /L and /D, find the source directory, then refresh the
// run-time DLLs, run the MFCDLL pass and run the Files pass, once each.
#include "app/winmain.h"

#include "messages/process_handles.h"
#include "app/command_line.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "listfile/files_pass.h"
#include "listfile/mfcdll_pass.h"
#include "paths/path_ops.h"
#include "runlog/run_log.h"
#include "sysdll/runtime_refresh.h"
#include "lstinst_version.h"

// Takes one switch value; 0 when it is there, else the text that says why not.
static UINT TakeRequiredSwitch(LPCSTR tail, LPCSTR name, UINT missingTextId,
                               CHAR (&value)[MAX_PATH])
{
    switch (TakeSwitchValue(tail, name, value)) {
    case SWITCH_FOUND: return 0;
    case SWITCH_TOO_LONG: return IDS_VALUE_TOO_LONG;
    case SWITCH_MISSING: break;
    }
    return missingTextId;
}

// The run record ends with what the run knows; NULL for what it never got
// (a switch that is missing, a source directory not yet worked out).
static void LogRunValues(LPCSTR listPath, LPCSTR destDir, LPCSTR sourceDir)
{
    if (!RunLogActive())
        return;
    CHAR systemDir[MAX_PATH];
    ZeroMemory(systemDir, sizeof(systemDir));
    if (sourceDir != NULL)
        GetSystemDirectoryA(systemDir, MAX_PATH);
    RunLogString("list", listPath);
    RunLogString("dest_dir", destDir);
    RunLogString("source_dir", sourceDir);
    RunLogString("system_dir", sourceDir != NULL ? systemDir : NULL);
    RunLogFinish();
}

// Ends a run that stops at a switch: its record, the box, the end record.
static int StopAtSwitch(UINT textId, LPCSTR listPath)
{
    LogRunValues(listPath, NULL, NULL);
    ShowErrorBox(textId);
    RunLogStart("end");
    RunLogFinish();
    return 0;
}

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    g_hwndOwner = NULL;
    g_hInstance = hInstance;

    // The run record takes the command line as it was given, before it is
    // upper-cased, and the rest once the run knows it.
    OpenRunLog();
    RunLogStart("run");
    RunLogString("version", LSTINST_VERSION);
    RunLogString("command_line", lpCmdLine);

    CharUpperA(lpCmdLine);

    CHAR listPath[MAX_PATH];
    UINT problem = TakeRequiredSwitch(lpCmdLine, "/L", IDS_NO_LIST_FILE, listPath);
    if (problem != 0)
        return StopAtSwitch(problem, NULL);
    CHAR destDir[MAX_PATH];
    problem = TakeRequiredSwitch(lpCmdLine, "/D", IDS_NO_DEST_DIR, destDir);
    if (problem != 0)
        return StopAtSwitch(problem, listPath);

    CHAR sourceDir[MAX_PATH];
    ZeroMemory(sourceDir, sizeof(sourceDir));
    GetModuleFileNameA(NULL, sourceDir, MAX_PATH);
    RemoveFileName(sourceDir);
    LogRunValues(listPath, destDir, sourceDir);

    PrepareRuntime(sourceDir, destDir);

    if (!ProcessMfcDllSection(listPath, sourceDir, destDir))
        ShowErrorBox(IDS_MFC_COPY_FAILED);

    if (!ProcessFilesSection(listPath, sourceDir, destDir))
        ShowErrorBox(IDS_LIST_FAILED);

    RunLogStart("end");
    RunLogFinish();
    return 0;
}
