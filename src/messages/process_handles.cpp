/*
 * Defines the process-wide handles, both null until they are set.
 */
#include "messages/process_handles.h"

HINSTANCE g_hInstance = NULL;
HWND g_hwndOwner = NULL;
