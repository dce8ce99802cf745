// Text slots and the plain error box.
#ifndef LSTINST_MESSAGES_H
#define LSTINST_MESSAGES_H

#include "platform/platform.h"

#define TEXT_SLOT_COUNT 2

// Loads string `id` into text slot `slot` (0 or 1) and returns the slot. The
// slot is reused by the next load into it.
LPSTR LoadText(UINT id, int slot);

// Shows string `id` under the caption "Error", with an OK button and no owner.
void ShowErrorBox(UINT id);

// MessageBoxA, for every box the tool shows: the box also goes into the run
// log, with the button that closed it.
int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

#endif
