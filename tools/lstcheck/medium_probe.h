// What the medium's files turn into when the tool installs them: the kind
// and expanded size of a source, whether the medium's extractor library
// loads and takes an archive, and what the version rule decides for a DLL.
#ifndef LSTCHECK_MEDIUM_PROBE_H
#define LSTCHECK_MEDIUM_PROBE_H

#include "expand/extractor.h"
#include "platform/platform.h"

#define PROBE_PLAIN 0           // copied unchanged
#define PROBE_SZDD 1            // expanded in full
#define PROBE_DAMAGED 2         // a header the tool refuses
#define PROBE_SHORT 3           // LZ32 gives fewer bytes than the header names, or fails
#define PROBE_SCRATCH_FAILED 4  // the scratch copy cannot be written: lstcheck's trouble

// Expands `sourcePath` through LZ32 into `scratchPath` and tells which of the
// four it is; `*size` receives the size the install writes. The scratch file
// is left for the caller (a DLL's version is read from it) and is the
// caller's to delete.
int ProbeSource(LPCSTR sourcePath, LPCSTR scratchPath, DWORD* size, LONG* copied);

#define EXTRACTOR_MISSING 0     // no ZADIVEVU.DLL on the medium
#define EXTRACTOR_NOT_LOADED 1  // it does not load
#define EXTRACTOR_NO_ENTRY 2    // it has no ZKExtractFile
#define EXTRACTOR_READY 3
#define EXTRACTOR_OTHER_BUILD \
    4  // a library of the other build's format (PE natively, ELF on Windows)

// The medium's extractor library, loaded from a copy in a folder of its own
// as the tool loads its copy from the destination directory.
struct MediumExtractor {
    int state;
    HMODULE module;
    ZKEXTRACTFILE entryPoint;
};

void LoadMediumExtractor(LPCSTR mediumDir, LPCSTR libraryName, LPCSTR copyDir,
                         MediumExtractor& extractor);
void UnloadMediumExtractor(MediumExtractor& extractor);

// Asks the extractor only to check the archive `sourceName` of `mediumDir`
// (its mode 0, which writes nothing); non-zero when it takes it.
LONG CheckArchive(const MediumExtractor& extractor, LPCSTR mediumDir, LPCSTR outDir,
                  LPCSTR sourceName);

#define DECISION_NEW 0      // no installed file
#define DECISION_REPLACE 1  // the installed file has no version, or an older one
#define DECISION_KEEP 2

// A DLL of the system directory as the version rule sees it.
struct InstalledFile {
    BOOL exists;
    BOOL hasVersion;
    DWORD version;  // dwFileVersionMS
};

void ReadInstalledFile(LPCSTR installedFile, InstalledFile& out);

// The version rule's answer for `newCopy` over `installed`, with the two
// versions; nothing in the system directory is touched.
struct SystemDecision {
    int decision;
    BOOL installedHasVersion;
    DWORD installedVersion;
    BOOL newHasVersion;
    DWORD newVersion;
};

void DecideSystemCopy(LPCSTR newCopy, const InstalledFile& installed, SystemDecision& out);

#endif
