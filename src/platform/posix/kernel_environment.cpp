// kernel32's environment on Linux: the process's environment, names
// compared without regard to letter case as on Windows, values in the ANSI
// code page.
#include <stdlib.h>
#include <strings.h>

#include "platform/posix/layer.h"

extern char** environ;

namespace {

// The value of `name`: the exact spelling first, then any letter case.
const char* FindVariable(const char* name)
{
    if (const char* exact = getenv(name))
        return exact;
    size_t length = strlen(name);
    for (char** entry = environ; entry != NULL && *entry != NULL; ++entry)
        if (strncasecmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return NULL;
}

}  // namespace

// GetEnvironmentVariableA: the characters stored without the NUL; when the
// buffer is too small, the size it needs with the NUL; 0 with
// ERROR_ENVVAR_NOT_FOUND when there is no such variable.
extern "C" DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize)
{
    const char* value = lpName != NULL && *lpName != '\0' ? FindVariable(lpName) : NULL;
    if (value == NULL) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::string ansi = layer::Utf8ToAnsi(value);
    if (lpBuffer == NULL || ansi.size() + 1 > nSize)
        return (DWORD)ansi.size() + 1;
    memcpy(lpBuffer, ansi.c_str(), ansi.size() + 1);
    return (DWORD)ansi.size();
}
