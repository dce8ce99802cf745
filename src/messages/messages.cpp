#include "messages/messages.h"

#include "messages/process_handles.h"
#include "messages/string_ids.h"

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
    MessageBoxA(NULL, text, caption, MB_OK);
}
