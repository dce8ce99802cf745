// A library that loads but exports no ZKExtractFile: only a look-alike name.
#include "platform/platform.h"

#ifdef _WIN32
#define TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TEST_EXPORT LONG WINAPI ZKExtractFiles(LONG value)
{
    return value;
}
