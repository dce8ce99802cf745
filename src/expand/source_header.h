// What the header of a compressed source says, read with the platform's own
// file calls so that both builds judge a source alike, whatever their LZ32
// makes of it.
#ifndef LSTINST_SOURCE_HEADER_H
#define LSTINST_SOURCE_HEADER_H

#include "platform/platform.h"

// The 14-byte header of a file that COMPRESS.EXE wrote: the signature
// "SZDD" 88 F0 27 33, the mode 'A', the replaced last letter of the name and
// the expanded length, little-endian.
#define SZDD_HEADER_SIZE 14
#define SZDD_SIGNATURE_SIZE 8
#define SZDD_MODE_A 'A'

#define SOURCE_NOT_COMPRESSED 0  // no SZDD signature, or the file cannot be read
#define SOURCE_COMPRESSED 1      // a whole header of mode 'A'
#define SOURCE_DAMAGED 2         // the signature, then a header cut short or another mode

// Reads the start of `sourcePath` and tells which of the three it is. For
// SOURCE_COMPRESSED, `*expandedLength` receives the length the header names;
// otherwise it is left as it was.
int ReadSourceHeader(LPCSTR sourcePath, DWORD* expandedLength);

#endif
