/* Starts the command line held in LSTINST_E2E_COMMAND_LINE exactly as
   written (CreateProcessA with no application name), waits for it and
   returns its exit code, also printed as "exit=N". The e2e runner uses it
   because wine itself would re-quote arguments that hold blanks or tabs. */
#include <windows.h>
#include <stdio.h>

int main(void)
{
    static char commandLine[32768];
    DWORD length =
        GetEnvironmentVariableA("LSTINST_E2E_COMMAND_LINE", commandLine, sizeof(commandLine));
    if (length == 0 || length >= sizeof(commandLine)) {
        fprintf(stderr, "launcher: LSTINST_E2E_COMMAND_LINE is unset or too long\n");
        return 250;
    }

    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "launcher: CreateProcessA failed, error %lu\n", GetLastError());
        return 251;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 252;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    printf("exit=%lu\n", exitCode);
    fflush(stdout);
    return (int)exitCode;
}
