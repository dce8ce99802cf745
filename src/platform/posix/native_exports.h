// What native modules export to each other where Windows uses a module's
// resources: not part of the Win32 interface, so not in win32.h.
#ifndef LSTINST_POSIX_NATIVE_EXPORTS_H
#define LSTINST_POSIX_NATIVE_EXPORTS_H

#include "platform/posix/win32.h"

// Makes a symbol visible to dlsym from outside its module.
#define LSTINST_EXPORT __attribute__((visibility("default")))

// A native module's string table: the Linux stand-in for a STRINGTABLE
// resource. A module exports it as LstinstStringTable, ended by id 0.
typedef struct _NATIVE_STRING_RESOURCE {
    UINT id;
    LPCSTR text;
} NATIVE_STRING_RESOURCE;

#endif
