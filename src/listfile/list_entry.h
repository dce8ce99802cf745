// Entry lines of the list file: splitting, header test, extractor test.
#ifndef LSTINST_LIST_ENTRY_H
#define LSTINST_LIST_ENTRY_H

#include "platform/platform.h"

// One entry line: source name and target name, each `Width` bytes. The
// middle word between them is read past and not kept.
template <int Width>
struct ListEntry {
    CHAR source[Width];
    CHAR target[Width];
};

// Splits `line` into `source` and `target` fields of `width` bytes each
// (zero-filled first) and upper-cases the source name's letters a-z.
// Returns 1, or 0 when a name does not fit its field.
int ParseListEntry(LPCSTR line, LPSTR source, LPSTR target, int width);

template <int Width>
int ParseListEntry(LPCSTR line, ListEntry<Width>& entry)
{
    return ParseListEntry(line, entry.source, entry.target, Width);
}

// An entry whose upper-cased source name contains ".LSZ" goes to the
// extractor library rather than to LZ expansion.
int IsExtractorEntry(LPCSTR sourceName);

// Whether `line` equals `header`, folding only the letters A-Z and a-z.
int IsHeaderLine(LPCSTR line, LPCSTR header);

#endif
