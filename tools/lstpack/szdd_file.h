// Packing one host file into an SZDD file on disk.
#ifndef LSTPACK_SZDD_FILE_H
#define LSTPACK_SZDD_FILE_H

#include <stdint.h>

#include <string>

// Packs `path` into `target`, streaming: the header's length is the count
// of bytes read, written over the header's place once the data is done;
// `missing` is the letter the packed name replaced. The packed file replaces
// `target` only once it is complete. An input that is SZDD already is
// refused unless `force`. Prints what failed and returns false.
bool PackSzddFile(const std::string& path, const std::string& target, uint8_t missing, bool force);

#endif
