// A small library for LoadLibraryA and GetProcAddress: one function that
// answers a number, one that asks the platform about a file, so that a test
// sees which Win32 layer a loaded library reaches.
#include "platform/platform.h"

#ifdef _WIN32
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

PROBE_EXPORT int ProbeAnswer(void)
{
    return 42;
}

PROBE_EXPORT DWORD ProbeAttributes(LPCSTR path)
{
    return GetFileAttributesA(path);
}
