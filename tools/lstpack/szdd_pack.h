// Writing the "SZDD" compressed format that LZ32 and EXPAND read.
#ifndef LSTPACK_SZDD_PACK_H
#define LSTPACK_SZDD_PACK_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The whole SZDD file for `data`: header (mode 'A', `missingChar`, length)
// and LZSS data found with hash chains over the 4 KiB window (matches of
// 3 to 16 bytes, as COMPRESS writes them).
std::vector<uint8_t> SzddCompress(const uint8_t* data, size_t size, uint8_t missingChar);

// The compressed file's name for a file name (no directory part), in
// COMPRESS /R's manner: a three-character extension loses its last character
// to '_' (SETUP.EXE -> SETUP.EX_), a shorter one gets '_' appended
// (A.B -> A.B_), a name without one gets "._" (MAKEFILE -> MAKEFILE._).
// *missingChar is the replaced character, or 0 when nothing was replaced.
std::string SzddPackedName(const std::string& name, uint8_t* missingChar);

#endif
