#include "messages/messages.h"

#include "messages/process_handles.h"
#include "messages/string_ids.h"
#include "runlog/run_log.h"

// Slot 0 takes a message or a file name, slot 1 a caption or a second file
// name, so that the two halves of one box or one expansion never collide.
static CHAR s_textSlots[TEXT_SLOT_COUNT][MAX_PATH];

// LoadStringA is told 255, not the slot's 260: no text comes near either.
#define TEXT_LOAD_LIMIT 255

LPSTR LoadText(UINT id, int slot)
{
    LPSTR text = s_textSlots[slot & 1];
    LoadStringA(g_hInstance, id, text, TEXT_LOAD_LIMIT);
    return text;
}

void ShowErrorBox(UINT id)
{
    LPCSTR caption = LoadText(IDS_ERROR_CAPTION, 1);
    LPCSTR text = LoadText(id, 0);
    ShowMessageBox(NULL, text, caption, MB_OK);
}

// The button MessageBoxA reports, or NULL when it reports none (0: the box
// could not be shown; Wine without a display answers -1). Every box of the
// tool has OK alone, which Escape and the close button answer too.
static LPCSTR ButtonName(int answer)
{
    return answer == IDOK ? "ok" : NULL;
}

int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    int answer = MessageBoxA(owner, text, caption, style);
    RunLogStart("box");
    RunLogString("caption", caption);
    RunLogString("text", text);
    RunLogNumber("style", style);
    RunLogString("answer", ButtonName(answer));
    RunLogFinish();
    return answer;
}
