/*
 * Backs the packer's and expander's callbacks with memory: the reader advances a position through
 * the caller's bytes, the writer appends to a vector it owns. Compressing runs the real packer
 * between the two.
 */
#include "memory_stream.h"

#include <string.h>

#include <algorithm>

#include "szdd_pack.h"

namespace test_support {

long ReadMemory(void* input, uint8_t* buffer, size_t size)
{
    auto* in = (MemoryInput*)input;
    if (in->pos >= in->failAfter)
        return -1;
    // The smallest limit wins, so `pos` never passes `failAfter`: with pieces of 10000 and a
    // failure after 100000, ten full reads succeed and the eleventh returns -1.
    size_t n = std::min({size, in->piece, in->size - in->pos, in->failAfter - in->pos});
    if (n > 0)
        memcpy(buffer, in->data + in->pos, n);
    in->pos += n;
    return (long)n;
}

bool WriteMemory(void* output, const uint8_t* buffer, size_t size)
{
    auto* out = (MemoryOutput*)output;
    if (out->writesLeft == 0 || out->data.size() + size > out->capacity)
        return false;
    // A negative count stays as it is, which keeps writes unlimited.
    if (out->writesLeft > 0)
        --out->writesLeft;
    out->data.insert(out->data.end(), buffer, buffer + size);
    return true;
}

Bytes SzddCompress(const uint8_t* data, size_t size, uint8_t missingChar)
{
    uint8_t header[SZDD_HEADER_SIZE];
    WriteSzddHeader(missingChar, (uint32_t)size, header);
    MemoryOutput out;
    out.data.assign(header, header + sizeof(header));
    MemoryInput in = {data, size};
    uint64_t length = 0;
    SzddPackData(ReadMemory, &in, WriteMemory, &out, &length);
    return out.data;
}

}  // namespace test_support
