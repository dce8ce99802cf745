// Writing the "SZDD" compressed format that LZ32 and EXPAND read.
#ifndef LSTPACK_SZDD_PACK_H
#define LSTPACK_SZDD_PACK_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "winrules/szdd_header.h"  // ReadSzddHeader, WriteSzddHeader: the header before the data

// Read: fills up to `size` bytes, returns the count (0 at the end), or -1.
typedef long (*SzddPackReadFn)(void* context, uint8_t* buffer, size_t size);
// Write: writes all `size` bytes or returns false.
typedef bool (*SzddPackWriteFn)(void* context, const uint8_t* buffer, size_t size);

enum class SzddPackResult {
    Ok,
    ReadFailed,   // the reader reported an error
    WriteFailed,  // the writer reported an error
    TooLarge,     // the input went past 4 GiB - 1, the most the header can name
    NoMemory      // the working buffers could not be allocated
};

// Compresses everything `read` gives into the LZSS data that follows the
// header, handed to `write` in pieces; *length is the count of input bytes
// read. Memory stays the same whatever the input's size, and the output
// does not depend on how the reader splits the input.
SzddPackResult SzddPackData(SzddPackReadFn read, void* readContext, SzddPackWriteFn write,
                            void* writeContext, uint64_t* length);

// The compressed file's name for a file name (no directory part), in
// COMPRESS /R's manner: a three-character extension loses its last character
// to '_' (SETUP.EXE -> SETUP.EX_), a shorter one gets '_' appended
// (A.B -> A.B_), a name without one gets "._" (MAKEFILE -> MAKEFILE._).
// *missingChar is the replaced character, or 0 when nothing was replaced.
std::string SzddPackedName(const std::string& name, uint8_t* missingChar);

#endif
