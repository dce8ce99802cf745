// The checks on a list file's lines and entries, and the plan: what each
// job of the tool will install from the medium, in the tool's order.
#ifndef LSTCHECK_LIST_CHECK_H
#define LSTCHECK_LIST_CHECK_H

#include <string>
#include <vector>

#include "archive_members.h"
#include "findings.h"
#include "list_lines.h"
#include "medium_probe.h"

// Windows paths of the folders a check looks at.
struct CheckFolders {
    std::string medium;        // where the tool's program and the sources sit
    std::string system;        // whose DLLs the version rule weighs
    std::string dest;          // the destination directory, when it is known; else empty
    std::string scratch;       // lstcheck's own, for expanded copies
    bool destMissing = false;  // `dest` was given but is no folder
    // A disk set, disk 1 first (then `medium` is disk 1): sources may lie
    // on any disk, and the tool's prompt for a missing file asks for the
    // next. Empty for a medium of one folder.
    std::vector<std::string> disks;
};

#define KIND_PLAIN "plain"
#define KIND_SZDD "szdd"
#define KIND_LSZ "lsz"
#define KIND_DEVICE "device"  // a device takes the write: no file, size 0

struct PlanEntry {
    const char* pass;  // "runtime", "mfcdll" or "files"
    int line;          // 0 for the run-time DLLs
    std::string source;
    std::string target;
    const char* kind;
    bool sizeKnown;
    DWORD size;
    bool toSystem;  // offered to the system directory
    SystemDecision system;
    bool membersKnown;  // an LSZ archive read with the project's reader
    std::vector<ArchiveMemberInfo> members;
};

// Checks the list's pieces against the medium into `findings` and `plan`.
// False, with the reason in `trouble`, when lstcheck itself fails (its
// scratch folder cannot be written): then the findings say nothing.
bool CheckList(const std::vector<ListPiece>& pieces, const CheckFolders& folders,
               Findings& findings, std::vector<PlanEntry>& plan, std::string& trouble);

#endif
