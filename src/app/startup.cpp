// Process start-up. Both builds enter here and hand over to WinMain the way
// the platform's GUI start-up does, but with the tool's own rule for cutting
// the tail off the command line, so that both builds see the same tail.
// The Windows build has no C run-time: the process starts at
// LstinstStartup (the linker's entry) and ends with ExitProcess.
#include "app/command_line.h"
#include "app/winmain.h"

#ifndef _WIN32
#include <signal.h>
#endif

static int Start()
{
    LPSTR tail = CommandLineTail(GetCommandLineA());

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    GetStartupInfoA(&startup);
    int showWindow =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

    return WinMain(GetModuleHandleA(NULL), NULL, tail, showWindow);
}

#ifdef _WIN32
// Windows calls the entry with a stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer)) void LstinstStartup()
{
    ExitProcess((UINT)Start());
}
#else
// The native layer draws every box on standard error. A box that cannot be
// drawn there, such as on a pipe whose reader has gone, must not change what
// the run does next: the write fails rather than end the process by SIGPIPE.
int main()
{
    signal(SIGPIPE, SIG_IGN);
    return Start();
}
#endif
