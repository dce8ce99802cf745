// CRC-32 as zip and zlib compute it (reflected polynomial 0xEDB88320), so
// that any common tool can check an LSZ member.
#ifndef LSTINST_LSZ_CRC32_H
#define LSTINST_LSZ_CRC32_H

#include <stddef.h>
#include <stdint.h>

// Continues `crc` (0 to start) over `size` bytes.
uint32_t LszCrc32(uint32_t crc, const void* data, size_t size);

#endif
