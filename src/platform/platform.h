// The one header through which the tool reaches its platform. The Windows
// build takes the SDK headers; the native build takes the declarations of the
// project's own Win32 layer, which provides the same names and values.
#ifndef LSTINST_PLATFORM_H
#define LSTINST_PLATFORM_H

#ifdef _WIN32
#include <windows.h>
#include <lzexpand.h>
#include <winver.h>
#else
#include "platform/posix/win32.h"
#endif

#endif
