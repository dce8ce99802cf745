// What goes on a medium: every file of the source folder sorted into
// compressed, plain, archive member, [MFCDLL] entry or run-time DLL, under
// the name it has on the medium, with the refusals that stop the build.
#ifndef LSTPACK_MEDIUM_PLAN_H
#define LSTPACK_MEDIUM_PLAN_H

#include <stdint.h>

#include <string>
#include <vector>

#include "lsz_pack.h"
#include "medium_options.h"

enum class MediumKind {
    Packed,     // compressed into SZDD
    Copied,     // stored as it is
    Archive,    // an LSZ archive of members
    Tool,       // the setup tool's program
    Extractor,  // ZADIVEVU.DLL
    List        // SETUP.LST
};

enum class MediumSection { None, Files, MfcDll };

struct MediumFile {
    std::string name;    // on the medium, Windows-1252, upper-cased
    std::string source;  // host path of what it is made from (empty for the list)
    MediumKind kind;
    MediumSection section;
    std::string target;              // the list entry's target name, Windows-1252
    uint8_t missing = 0;             // the letter the packed name replaced
    std::vector<LszSource> members;  // for an archive
    uint64_t size = 0;               // on the medium, once written
};

// The run-time DLLs' names, packed and not, from the tool's string table.
struct RuntimeNames {
    std::string packed[2];
    std::string unpacked[2];
};
RuntimeNames ToolRuntimeNames();

// The files of `options.sourceDir` as they go on the medium, in the order
// the list names them: [Files] entries (files by name, then the archives in
// the order of their options), then [MFCDLL] entries; the run-time DLLs
// (not listed) after them. Each refusal is one sentence in `refusals`.
void PlanMedium(const MediumOptions& options, std::vector<MediumFile>& files,
                std::vector<std::string>& refusals);

// Adds the tool, the extractor (when an archive is there) and the list, and
// refuses two files of one name on the medium.
void AddToolFiles(const std::string& toolName, const std::string& toolSource,
                  const std::string& extractorSource, std::vector<MediumFile>& files,
                  std::vector<std::string>& refusals);

bool HasArchive(const std::vector<MediumFile>& files);

#endif
