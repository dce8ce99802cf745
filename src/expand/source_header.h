// What the header of a compressed source says, read with the platform's own
// file calls so that both builds judge a source alike, whatever their LZ32
// makes of it.
#ifndef LSTINST_SOURCE_HEADER_H
#define LSTINST_SOURCE_HEADER_H

#include "platform/platform.h"
#include "winrules/szdd_header.h"

#define SOURCE_NOT_COMPRESSED 0  // no SZDD signature, or the file cannot be read
#define SOURCE_COMPRESSED 1      // a whole header of mode 'A'
#define SOURCE_DAMAGED 2         // the signature, then a header cut short or another mode

// Reads the start of `sourcePath` and tells which of the three it is. For
// SOURCE_COMPRESSED, `*expandedLength` receives the length the header names;
// otherwise it is left as it was.
int ReadSourceHeader(LPCSTR sourcePath, DWORD* expandedLength);

#endif
