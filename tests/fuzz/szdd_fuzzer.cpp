// SZDD files: the header parser and the expander on the fuzzer's bytes in
// memory, checked against a plain ring-buffer decoder, then LZ32's
// LZOpenFileA/LZCopy on the same bytes as a file, checked against both.
#include <string.h>

#include <vector>

#include "fuzz_target.h"
#include "memory_stream.h"
#include "platform/platform.h"
#include "platform/posix/lz32_szdd.h"

namespace {

using test_support::Bytes;

// The format in its simplest form: a 4 KiB ring of spaces written from
// 0xFF0, one flag bit per item from the lowest, set for a literal, clear for
// a 12-bit position and a 4-bit length less 3. Stops where the data ends,
// dropping an item cut off there.
Bytes ReferenceExpand(const uint8_t* in, size_t size)
{
    uint8_t ring[4096];
    memset(ring, ' ', sizeof(ring));
    unsigned here = 0xFF0;
    Bytes out;
    size_t i = 0;
    while (i < size) {
        unsigned flags = in[i++];
        for (int item = 0; item < 8; ++item, flags >>= 1) {
            if (flags & 1) {
                if (i >= size)
                    return out;
                out.push_back(ring[here++ & 4095] = in[i++]);
                continue;
            }
            if (size - i < 2)
                return out;
            unsigned position = in[i] | ((in[i + 1] & 0xF0) << 4);
            unsigned count = (in[i + 1] & 0x0F) + 3;
            i += 2;
            for (unsigned k = 0; k < count; ++k)
                out.push_back(ring[here++ & 4095] = ring[(position + k) & 4095]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Drive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SzddHeader header = ReadSzddHeader(data, size);
    const bool compressed = header.signature;
    const bool complete = header.complete;
    FUZZ_CHECK(!complete || compressed, "a header without the signature");

    // What LZCopy must give: a plain copy (also of a header cut short),
    // LZERROR_READ for another mode, or the expansion.
    LONG expected = (LONG)size;
    Bytes expanded(data, data + size);
    if (complete) {
        expected = LZERROR_READ;
        expanded.clear();
    }
    if (complete && header.mode == SZDD_MODE_A) {
        const uint8_t* payload = data + SZDD_HEADER_SIZE;
        const size_t payloadSize = size - SZDD_HEADER_SIZE;
        // At most 4093 bytes a read, so that the expander's refill has to loop.
        test_support::MemoryInput input = {payload, payloadSize, 4093};
        test_support::MemoryOutput output;
        uint64_t written = 0;
        layer::SzddResult result = layer::ExpandSzddData(
            test_support::ReadMemory, &input, test_support::WriteMemory, &output, &written);
        expanded = output.data;
        FUZZ_CHECK(written == expanded.size(), "written count differs from the bytes written");
        FUZZ_CHECK(result == layer::SzddResult::Ok, "memory reads and writes cannot fail");
        FUZZ_CHECK(expanded == ReferenceExpand(payload, payloadSize),
                   "expansion differs from the plain decoder");
        expected = (LONG)(written > 0x7FFFFFFF ? 0x7FFFFFFF : written);
    }

    fuzz::WriteInput("IN.BI_", data, size);
    std::string in = fuzz::Drive().Win("IN.BI_");
    std::string out = fuzz::Drive().Win("OUT.BIN");
    OFSTRUCT record;
    INT from = LZOpenFileA(&in[0], &record, OF_READ);
    INT to = LZOpenFileA(&out[0], &record, OF_CREATE | OF_WRITE);
    FUZZ_CHECK(from > 0 && to > 0, "LZOpenFileA failed");
    LONG copied = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    FUZZ_CHECK(copied == expected, "LZCopy's result");
    FUZZ_CHECK(test_support::ReadHostFile(fuzz::Drive().Host("OUT.BIN")) == expanded,
               "LZCopy's output");
    return 0;
}
