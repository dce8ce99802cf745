// Scratch files for the LZ32 tests: a folder of their own under /tmp, seen
// by the layer through drive Z: (the host's root) of a private prefix.
#ifndef LSTINST_TESTS_LZ32_TEST_FILES_H
#define LSTINST_TESTS_LZ32_TEST_FILES_H

#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// A fresh folder; removed with everything in it at the end of the run.
std::string ScratchDir();

// "Z:\..." for a host path.
std::string WinPath(const std::string& host);

void WriteBytes(const std::string& host, const Bytes& data);
Bytes ReadBytes(const std::string& host);
bool Exists(const std::string& host);

// Deterministic test data of a few kinds.
Bytes TextLike(size_t size);
Bytes Noise(size_t size, uint32_t seed);

#endif
