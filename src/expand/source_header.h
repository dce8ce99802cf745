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

// Reads the first bytes of the open file `file` from where its position is
// and tells which of the three it is. For SOURCE_COMPRESSED,
// `*expandedLength` receives the length the header names; otherwise it is
// left as it was.
int ReadOpenSourceHeader(HANDLE file, DWORD* expandedLength);

// The same for the file `sourcePath`, opened and closed for it.
int ReadSourceHeader(LPCSTR sourcePath, DWORD* expandedLength);

// Whether a copy that LZCopy answered with `copied` is short of the length
// the header of a source of kind `kind` names: a compressed source whose
// data ends early.
int IsShortExpansion(int kind, DWORD expandedLength, LONG copied);

#endif
