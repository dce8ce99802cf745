// The LSZ archive layout, shared by the packer, the extractor library and the
// tests. Plain C-style code: the extractor library links no C++ runtime.
//
//   header   12 bytes   magic "LSZ\x1A", version (u16), member count (u16),
//                       CRC-32 of the member table (u32)
//   table    72 bytes   per member: name (64 bytes, NUL-terminated and
//                       NUL-padded), size (u32), CRC-32 of the data (u32)
//   data                every member's bytes, in table order, nothing between
//
// All numbers are little-endian. The file ends right after the last member.
#ifndef LSTINST_LSZ_FORMAT_H
#define LSTINST_LSZ_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#define LSZ_MAGIC_0 'L'
#define LSZ_MAGIC_1 'S'
#define LSZ_MAGIC_2 'Z'
#define LSZ_MAGIC_3 0x1A
#define LSZ_VERSION 1

#define LSZ_HEADER_SIZE 12
#define LSZ_NAME_FIELD_SIZE 64
#define LSZ_ENTRY_SIZE (LSZ_NAME_FIELD_SIZE + 8)

// More members than this and the archive is refused: the extractor keeps the
// whole table in a fixed buffer.
#define LSZ_MAX_MEMBERS 256

// Longest member name, without its NUL.
#define LSZ_MAX_NAME_LENGTH (LSZ_NAME_FIELD_SIZE - 1)

inline uint32_t LszGet16(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

inline uint32_t LszGet32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline void LszPut16(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

inline void LszPut32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}

#endif
