// The tool's entry function and its three jobs.
#ifndef LSTINST_WINMAIN_H
#define LSTINST_WINMAIN_H

#include "platform/platform.h"

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                              int nShowCmd);

#endif
