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
#include "sysdll/runtime_refresh.h"

// Takes one switch value; on failure shows why and returns 0.
static int TakeRequiredSwitch(LPCSTR tail, LPCSTR name, UINT missingTextId, CHAR (&value)[MAX_PATH])
{
    switch (TakeSwitchValue(tail, name, value)) {
    case SWITCH_FOUND: return 1;
    case SWITCH_TOO_LONG: ShowErrorBox(IDS_VALUE_TOO_LONG); return 0;
    case SWITCH_MISSING: break;
    }
    ShowErrorBox(missingTextId);
    return 0;
}

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    g_hwndOwner = NULL;
    g_hInstance = hInstance;

    CharUpperA(lpCmdLine);

    CHAR listPath[MAX_PATH];
    if (!TakeRequiredSwitch(lpCmdLine, "/L", IDS_NO_LIST_FILE, listPath))
        return 0;
    CHAR destDir[MAX_PATH];
    if (!TakeRequiredSwitch(lpCmdLine, "/D", IDS_NO_DEST_DIR, destDir))
        return 0;

    CHAR sourceDir[MAX_PATH];
    ZeroMemory(sourceDir, sizeof(sourceDir));
    GetModuleFileNameA(NULL, sourceDir, MAX_PATH);
    RemoveFileName(sourceDir);

    PrepareRuntime(sourceDir, destDir);

    if (!ProcessMfcDllSection(listPath, sourceDir, destDir))
        ShowErrorBox(IDS_MFC_COPY_FAILED);

    if (!ProcessFilesSection(listPath, sourceDir, destDir))
        ShowErrorBox(IDS_LIST_FAILED);

    return 0;
}
