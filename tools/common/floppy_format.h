// The FAT12 floppy formats of disk sets: what a disk holds for files, and
// how many clusters and root folder entries a file takes. lstpack lays disk
// sets out by it, and lstcheck checks them by it.
#ifndef TOOLS_FLOPPY_FORMAT_H
#define TOOLS_FLOPPY_FORMAT_H

#include <stdint.h>

#include <string>

struct FloppyFormat {
    uint64_t clusterBytes;
    uint64_t clusters;     // for files, once the FATs and the root folder are counted
    unsigned rootEntries;  // the root folder's slots; the volume label takes one
    int mformatSize;       // mformat -f's KiB, or 0 for a plain byte count
};

// 1.44M, 1.2M, 720K and 2.88M (measured with mformat and minfo), or a plain
// count of bytes, taken as 512-byte clusters under a root folder of 224
// entries. False with a sentence in `error`.
bool ParseDiskSize(const std::string& text, FloppyFormat& format, std::string& error);

// The clusters a file of `size` bytes takes.
uint64_t FloppyClusters(uint64_t size, const FloppyFormat& format);

// The root folder entries a file of this name takes: one, and its long
// name's entries (13 characters each) unless it is an upper-case 8.3 name.
unsigned RootEntriesFor(const std::string& ansiName);

#endif
