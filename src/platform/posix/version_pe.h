// Finding the version resource of a PE file (32-bit PE32 or 64-bit PE32+)
// without loading it: only the headers, the section table, the resource
// directory entries on the way and the resource itself are read.
#ifndef LSTINST_POSIX_VERSION_PE_H
#define LSTINST_POSIX_VERSION_PE_H

#include <stdint.h>

#include "platform/posix/layer.h"

namespace layer {

// Where a file's version resource (type 16, name 1) lies in the file.
struct PeResourceSpan {
    uint64_t fileOffset;
    uint32_t size;
};

// Locates the version resource of the open file `fd`. Every offset and size
// read from the file is checked against the file and the structure holding
// it; false, with *error set to a Win32 error code, for a file that is not a
// PE image, is damaged, or has no version resource.
bool FindPeVersionResource(int fd, PeResourceSpan* span, DWORD* error);

// The little-endian 16-bit value at `p`, as PE files and version records
// store it.
uint16_t Le16(const uint8_t* p);

// Reads exactly `size` bytes at `offset`; false on a short read.
bool ReadExactAt(int fd, uint64_t offset, void* buffer, size_t size);

// Reads `size` bytes at `offset`, zeros past the file's end.
bool ReadPaddedAt(int fd, uint64_t offset, void* buffer, size_t size);

}  // namespace layer

#endif
