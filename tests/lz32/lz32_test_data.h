// Deterministic data for the LZ32 tests: text that compresses well and noise
// that does not.
#ifndef LSTINST_TESTS_LZ32_TEST_DATA_H
#define LSTINST_TESTS_LZ32_TEST_DATA_H

#include <stddef.h>
#include <stdint.h>

#include "host_files.h"

using test_support::Bytes;

Bytes TextLike(size_t size);
Bytes Noise(size_t size, uint32_t seed);

#endif
