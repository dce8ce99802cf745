// Which of two copies of a DLL stays in the system directory.
#ifndef LSTINST_VERSION_RULE_H
#define LSTINST_VERSION_RULE_H

#include "platform/platform.h"

// Selectors of GetFixedVersionField: the fields of VS_FIXEDFILEINFO from
// dwFileVersionMS to dwFileSubtype. The rule reads VERSION_FILE_MS only; the
// others stay as the rest of the reader's interface, with their tests.
#define VERSION_FILE_MS 1
#define VERSION_FILE_LS 2
#define VERSION_PRODUCT_MS 3
#define VERSION_PRODUCT_LS 4
#define VERSION_FLAGS_MASK 5
#define VERSION_FLAGS 6
#define VERSION_OS 7
#define VERSION_TYPE 8
#define VERSION_SUBTYPE 9

// Reads one field of `path`'s fixed version record into `out`. Returns 1;
// 0 with `out` untouched when the file has no readable record; 0 with `out`
// set to 0 when the record was read but `selector` names no field.
int GetFixedVersionField(LPCSTR path, int selector, DWORD* out);

// The rule's comparison of two dwFileVersionMS values: 1 when the new
// copy's major.minor is higher than the installed file's, both halves
// compared as unsigned 16-bit numbers.
int NewVersionWins(DWORD installedVersion, DWORD newVersion);

// 1 when `installedFile` is to be replaced by `newCopy`: no installed file,
// an installed file without a version, or a newer major.minor file version in
// the new copy. On 1 an existing installed file has been set to
// FILE_ATTRIBUTE_NORMAL so that the caller's copy can overwrite it.
int ShouldReplace(LPCSTR newCopy, LPCSTR installedFile);

#endif
