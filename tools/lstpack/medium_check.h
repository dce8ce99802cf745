// The check of a built medium with lstcheck's own code.
#ifndef LSTPACK_MEDIUM_CHECK_H
#define LSTPACK_MEDIUM_CHECK_H

#include <string>
#include <vector>

// Checks the medium whose files are the host paths `files` (on one or more
// disks; SETUP.LST among them) as lstcheck checks one medium: they are
// linked into the folder `viewDir` (made here, removed after) and checked
// there. The Windows build's extractor does not load natively, so when the
// medium's ZADIVEVU.DLL is a PE file its archives are checked with
// `nativeExtractor`, the native twin built from the same sources. Findings
// print on standard output as lstcheck prints them, under `shownList`.
// Returns 0 without an error finding, 1 with one, 2 when the check could
// not run.
int CheckMediumFiles(const std::vector<std::string>& files, const std::string& viewDir,
                     const std::string& nativeExtractor, const std::string& shownList);

#endif
