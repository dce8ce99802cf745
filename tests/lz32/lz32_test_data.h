// Deterministic data for the LZ32 tests: text that compresses well and noise
// that does not; the memory streams they read and write.
#ifndef LSTINST_TESTS_LZ32_TEST_DATA_H
#define LSTINST_TESTS_LZ32_TEST_DATA_H

#include <stddef.h>
#include <stdint.h>

#include "host_files.h"
#include "memory_stream.h"

using test_support::Bytes;
using test_support::MemoryInput;
using test_support::MemoryOutput;
using test_support::ReadMemory;
using test_support::SzddCompress;
using test_support::WriteMemory;

Bytes TextLike(size_t size);
Bytes Noise(size_t size, uint32_t seed);

#endif
