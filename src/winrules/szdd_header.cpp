/*
 * Reads and writes the fixed header of SZDD data, using one signature table for both directions.
 */
#include "winrules/szdd_header.h"

namespace {

const uint8_t kSignature[SZDD_SIGNATURE_SIZE] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};

}  // namespace

SzddHeader ReadSzddHeader(const uint8_t* data, size_t size)
{
    SzddHeader header = {};
    if (size < SZDD_SIGNATURE_SIZE)
        return header;
    for (size_t i = 0; i < SZDD_SIGNATURE_SIZE; ++i)
        if (data[i] != kSignature[i])
            return header;
    header.signature = true;
    // With the signature alone, complete stays false and the remaining fields stay zero.
    if (size < SZDD_HEADER_SIZE)
        return header;
    header.complete = true;
    header.mode = data[8];
    header.missingChar = data[9];
    // Lowest byte first: 0x00, 0x10, 0x00, 0x00 is 4096. The casts keep the shift by 24 from
    // reaching the sign bit of an int.
    header.length = (uint32_t)data[10] | (uint32_t)data[11] << 8 | (uint32_t)data[12] << 16 |
                    (uint32_t)data[13] << 24;
    return header;
}

void WriteSzddHeader(uint8_t missingChar, uint32_t length, uint8_t (&header)[SZDD_HEADER_SIZE])
{
    for (size_t i = 0; i < SZDD_SIGNATURE_SIZE; ++i)
        header[i] = kSignature[i];
    header[8] = SZDD_MODE_A;
    header[9] = missingChar;
    for (int i = 0; i < 4; ++i)
        header[10 + i] = (uint8_t)(length >> (8 * i));
}
