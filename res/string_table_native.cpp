// The string table of the native build. Linux executables carry no resource
// section, so the texts are compiled into a table that the native LoadStringA
// finds by its exported name in the module it is asked about.
#include "platform/platform.h"
#include "platform/posix/native_exports.h"

extern "C" {
#define LSTINST_TEXT(id, name, text) {id, text},
LSTINST_EXPORT extern const NATIVE_STRING_RESOURCE LstinstStringTable[] = {
#include "strings.def"
    {0, NULL}};
#undef LSTINST_TEXT
}
