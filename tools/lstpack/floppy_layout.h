// Disk sets: the FAT12 floppy formats, how many of a disk's clusters and
// root folder entries a file takes, and the split of a medium across disks
// in the order the tool reads its files.
#ifndef LSTPACK_FLOPPY_LAYOUT_H
#define LSTPACK_FLOPPY_LAYOUT_H

#include <string>
#include <vector>

#include "floppy_format.h"
#include "medium_plan.h"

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
