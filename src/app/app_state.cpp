/*
 * Holds two process-wide handles that start null; WinMain sets both.
 */
#include "app/app_state.h"

HINSTANCE g_hInstance = NULL;
HWND g_hwndOwner = NULL;
