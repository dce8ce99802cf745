// The "SZDD" compressed file format that LZ32 reads: a 14-byte header
// (winrules/szdd_header.h) and LZSS data over a 4 KiB window. Decoding works on caller-supplied
// read and write functions so that it streams with bounded memory.
#ifndef LSTINST_POSIX_LZ32_SZDD_H
#define LSTINST_POSIX_LZ32_SZDD_H

#include <stddef.h>
#include <stdint.h>

#include "winrules/szdd_header.h"  // the header before the data

namespace layer {

// Read: fills up to `size` bytes, returns the count (0 at the end), or -1.
typedef long (*SzddReadFn)(void* context, uint8_t* buffer, size_t size);
// Write: writes all `size` bytes or returns false.
typedef bool (*SzddWriteFn)(void* context, const uint8_t* buffer, size_t size);

enum class SzddResult {
    Ok,           // the data ended; everything it held is written
    ReadFailed,   // the reader reported an error
    WriteFailed,  // the writer reported an error
    NoMemory      // the working buffers could not be allocated
};

// How to expand: sizes that fit the working buffers to the file (0 when
// unknown; they never change the output), and whether a second thread
// writes each block while the next is decoded.
struct SzddExpandOptions {
    uint64_t outputHint = 0;  // the header's length
    uint64_t inputHint = 0;   // bytes of data after the header
    bool writerThread = false;
};

// Expands the LZSS data that follows a header until the data ends, as LZ32
// does: the header's length is not consulted, so data that ends early gives
// a short output and data that goes on gives a longer one. An item cut off
// by the end of the data is dropped. *written counts the bytes handed to
// `write` that it wrote. With a writer thread, `write` is called on that
// thread, one block at a time, in order; after a write fails none follows.
SzddResult ExpandSzddData(SzddReadFn read, void* readContext, SzddWriteFn write, void* writeContext,
                          uint64_t* written,
                          const SzddExpandOptions& options = SzddExpandOptions());

}  // namespace layer

#endif
