// ZADIVEVU.DLL's entry on Windows. The library has no C run-time (no
// start-up code to run, no globals to construct), so loading and unloading
// need nothing: the entry accepts every call.
#include "platform/platform.h"

extern "C" BOOL WINAPI ZadivevuEntry(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
