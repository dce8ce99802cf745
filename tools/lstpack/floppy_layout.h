// Disk sets: the FAT12 floppy formats, how many of a disk's clusters and
// root folder entries a file takes, and the split of a medium across disks
// in the order the tool reads its files.
#ifndef LSTPACK_FLOPPY_LAYOUT_H
#define LSTPACK_FLOPPY_LAYOUT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "medium_plan.h"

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

// The root folder entries a file of this name takes: one, and its long
// name's entries (13 characters each) unless it is an upper-case 8.3 name.
unsigned RootEntriesFor(const std::string& ansiName);

// Gives each file its disk (`disk`, from 1): the tool, the list, the
// extractor and the run-time DLLs on disk 1, then the [MFCDLL] entries and
// then the [Files] entries, each on the disk of the one before or the next.
// Only LZ32 asks for the next disk, so a disk never starts with an archive:
// the [Files] archives come first, and one that does not fit where it is
// waits for the next file LZ32 opens, which starts a new disk. Reorders
// `files` as the list is to name them. False with a sentence in `error` (a file larger than a
// disk, or disk 1 too small for its files).
bool LayOutDisks(std::vector<MediumFile>& files, const FloppyFormat& format, std::vector<int>& disk,
                 std::string& error);

// Writes the floppy image `image` of format `format` (mformat, mcopy),
// labelled `label`, holding `paths`. Prints what failed and returns false.
bool WriteFloppyImage(const FloppyFormat& format, const std::string& label,
                      const std::vector<std::string>& paths, const std::string& image);

#endif
