// lstcheck as a library (CMake target lstcheck_checks): the whole check of
// a list file and its medium, as the lstcheck program runs it, for other
// tools that build a medium and want it checked as lstcheck checks it.
//
//   LstcheckRequest request;
//   request.list = "out/DISK1/SETUP.LST";
//   request.disks = {"out/DISK1", "out/DISK2"};
//   request.diskSize = "1.44M";
//   int result = RunLstcheck(request, stdout, stderr);
//
// The caller links lstcheck_checks and, natively, exports the Win32 layer's
// calls and the string table as the lstcheck program does (the medium's
// extractor library resolves its calls from the program that loads it, and
// LoadStringA reads the table): ENABLE_EXPORTS and
// res/string_table_native.cpp, as in tools/lstcheck/CMakeLists.txt.
#ifndef LSTCHECK_API_H
#define LSTCHECK_API_H

#include <stdio.h>

#include <string>
#include <vector>

// What lstcheck's command line says. Paths are as a user types them:
// natively host paths, on Windows Windows paths; relative ones to the
// current folder.
struct LstcheckRequest {
    std::string list;                // LISTFILE
    std::string shownList;           // the list's name in the findings; empty: `list`
    std::string medium;              // --medium; empty: the list file's folder
    std::vector<std::string> disks;  // --disk, disk 1 first; then the medium is disk 1
    std::string diskSize;            // --disk-size: 1.44M, 1.2M, 720K, 2.88M or bytes; empty: none
    std::string systemDir;           // --system-dir; empty: the platform's
    std::string dest;                // --dest; empty: not known
    bool json = false;               // --json: one JSON object in place of finding lines
    std::string againstLog;          // --against-log: a run log to compare with the plan
};

#define LSTCHECK_CLEAN 0    // no error finding
#define LSTCHECK_ERRORS 1   // at least one error finding
#define LSTCHECK_TROUBLE 2  // lstcheck itself could not check; the reason is on `err`

// Checks as the lstcheck program does: findings (or the JSON object) on
// `out`, exactly as lstcheck prints them, and lstcheck's own failures, one
// line "lstcheck: reason", on `err`. Returns the program's exit code.
int RunLstcheck(const LstcheckRequest& request, FILE* out, FILE* err);

#endif
