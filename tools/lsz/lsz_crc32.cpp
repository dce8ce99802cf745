/*
 * Computes a CRC-32 one byte at a time through a 256-entry table built at compile time.
 */
#include "lsz_crc32.h"

namespace {

struct CrcTable {
    uint32_t entry[256];
};

constexpr CrcTable MakeCrcTable()
{
    CrcTable table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entry[n] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();

}  // namespace

uint32_t LszCrc32(uint32_t crc, const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // This undoes the inversion at the return, so passing one call's result to the next continues
    // the sum.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = kCrcTable.entry[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
