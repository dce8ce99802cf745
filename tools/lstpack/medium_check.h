// The check of a built medium with lstcheck's own code.
#ifndef LSTPACK_MEDIUM_CHECK_H
#define LSTPACK_MEDIUM_CHECK_H

#include <string>
#include <vector>

// Checks the medium in the host folders `disks` (one folder, or the disks
// of a set, disk 1 first, whose format is `diskSize`) as lstcheck checks it:
// its findings print on standard output as lstcheck prints them, under
// `shownList`. Returns 0 without an error finding, 1 with one, 2 when the
// check could not run (the reason on standard error).
int CheckMedium(const std::vector<std::string>& disks, const std::string& diskSize,
                const std::string& shownList);

#endif
