// A stand-in extractor library: ZKExtractFile appends its six arguments as
// one line "owner|sourceDir|destDir|sourceName|reserved|mode" to the file
// whose Win32 path LSTINST_TEST_EXTRACT_LOG gives, and returns the number in
// LSTINST_TEST_EXTRACT_RESULT (1 when unset). Files are written through
// Win32 calls, so natively they go through the loading program's layer.
#include <stdio.h>
#include <stdlib.h>

#include "platform/platform.h"

#ifdef _WIN32
#define TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

void AppendLine(LPCSTR winPath, const char* line, DWORD length)
{
    HANDLE log = CreateFileA(winPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    // Reading to the end puts the file pointer there; then the line follows.
    char skip[512];
    DWORD got = 0;
    while (ReadFile(log, skip, sizeof(skip), &got, nullptr) && got > 0) {
    }
    DWORD put = 0;
    WriteFile(log, line, length, &put, nullptr);
    CloseHandle(log);
}

}  // namespace

TEST_EXPORT LONG WINAPI ZKExtractFile(HWND owner, LPCSTR sourceDir, LPCSTR destDir,
                                      LPCSTR sourceName, LONG reserved, LONG mode)
{
    char line[1024];
    int length =
        snprintf(line, sizeof(line), "%lx|%s|%s|%s|%ld|%ld\n", (unsigned long)(UINT_PTR)owner,
                 sourceDir ? sourceDir : "(null)", destDir ? destDir : "(null)",
                 sourceName ? sourceName : "(null)", (long)reserved, (long)mode);
    const char* logPath = getenv("LSTINST_TEST_EXTRACT_LOG");
    if (logPath != nullptr && *logPath != '\0' && length > 0)
        AppendLine(logPath, line, length < (int)sizeof(line) ? (DWORD)length : sizeof(line) - 1);
    const char* result = getenv("LSTINST_TEST_EXTRACT_RESULT");
    return (result != nullptr && *result != '\0') ? (LONG)atol(result) : 1;
}
