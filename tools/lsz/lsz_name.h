// Which member names an LSZ archive may carry: plain file names that land in
// the destination directory itself and name an ordinary file there.
#ifndef LSTINST_LSZ_NAME_H
#define LSTINST_LSZ_NAME_H

#include <stddef.h>

// Length of the name in a name field of `fieldSize` bytes, or -1 when the
// field holds no NUL.
int LszNameLength(const char* field, size_t fieldSize);

// True for a name of 1 to LSZ_MAX_NAME_LENGTH bytes with no control
// character, none of \ / : * ? " < > |, no "..", not ending in a dot or a
// blank (Windows would drop them), and no device name (CON, NUL, COM0 to
// COM9 and LPT0 to LPT9 with the superscript digits too, with or without an
// extension, blanks before the dot included).
bool LszIsPlainName(const char* name);

// Whether two names are one file on Windows' case-blind file systems: the
// letters of Windows-1252 fold (a and A, e-acute and E-acute), other bytes
// compare as they are.
bool LszSameName(const char* a, const char* b);

#endif
