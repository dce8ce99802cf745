// The 14-byte header of a file in the "SZDD" format that COMPRESS.EXE writes
// and LZ32 reads: the signature "SZDD" 88 F0 27 33, the mode ('A' is the one
// compression LZ32 knows), the last letter of the name that '_' replaced (or
// 0), and the expanded length, little-endian. Bytes in, fields out: no
// platform call and no C run-time call.
#ifndef LSTINST_SZDD_HEADER_H
#define LSTINST_SZDD_HEADER_H

#include <stddef.h>
#include <stdint.h>

#define SZDD_SIGNATURE_SIZE 8
#define SZDD_HEADER_SIZE 14
#define SZDD_MODE_A 'A'

struct SzddHeader {
    bool signature;       // the first SZDD_SIGNATURE_SIZE bytes are the signature
    bool complete;        // the signature and all SZDD_HEADER_SIZE bytes are there
    uint8_t mode;         // the fields below: only when complete, else 0
    uint8_t missingChar;  //
    uint32_t length;      //
};

// What the first `size` bytes of a file say (fewer than a header is fine).
SzddHeader ReadSzddHeader(const uint8_t* data, size_t size);

// The header of mode 'A' for a file of `length` expanded bytes.
void WriteSzddHeader(uint8_t missingChar, uint32_t length, uint8_t (&header)[SZDD_HEADER_SIZE]);

#endif
