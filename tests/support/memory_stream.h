// Memory in the shape of the SZDD expander's and packer's streams: a reader
// over bytes in memory and a writer that collects them, each able to fail
// where a test asks, and the whole SZDD file of bytes in memory.
#ifndef LSTINST_TEST_MEMORY_STREAM_H
#define LSTINST_TEST_MEMORY_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include "host_files.h"

namespace test_support {

// Bytes handed out from `data` in pieces of at most `piece` bytes (to make
// the reader's caller refill); once `failAfter` bytes are handed out, every
// read fails.
struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t piece = SIZE_MAX;
    size_t failAfter = SIZE_MAX;
    size_t pos = 0;
};

// The read callback over a MemoryInput: the count (0 at the end), or -1.
long ReadMemory(void* input, uint8_t* buffer, size_t size);

// Bytes collected in `data`. A write fails, writing nothing, when it would
// take `data` past `capacity` bytes (a full disk), or once `writesLeft`
// writes have been made (-1: never).
struct MemoryOutput {
    Bytes data;
    size_t capacity = SIZE_MAX;
    int writesLeft = -1;
};

// The write callback into a MemoryOutput: true when all `size` bytes went in.
bool WriteMemory(void* output, const uint8_t* buffer, size_t size);

// The whole SZDD file for `data`: the packer's header and data.
Bytes SzddCompress(const uint8_t* data, size_t size, uint8_t missingChar);

}  // namespace test_support

#endif
