// A medium on several disks (lstcheck --disk): which disk holds a source,
// and whether each disk's files fit its FAT12 floppy format.
#ifndef LSTCHECK_DISK_SET_H
#define LSTCHECK_DISK_SET_H

#include <string>
#include <vector>

#include "findings.h"
#include "floppy_format.h"

// The disk (from 1) of `disks` (Windows paths, disk 1 first) whose folder
// holds a file `name`, as the tool's probe finds it; 0 when none does.
int DiskHolding(const std::vector<std::string>& disks, const std::string& name);

// Adds a disk-full finding for each disk whose files take more clusters or
// root folder entries than `format` has.
void CheckDiskCapacity(const std::vector<std::string>& disks, const FloppyFormat& format,
                       Findings& findings);

#endif
