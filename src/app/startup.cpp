// Process start-up. Both builds enter here and hand over to WinMain the way
// the platform's GUI start-up does, but with the tool's own rule for cutting
// the tail off the command line, so that both builds see the same tail.
#include "app/command_line.h"
#include "app/winmain.h"

int main()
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
