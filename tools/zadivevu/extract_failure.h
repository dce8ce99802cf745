// The extractor's own message box for a failed extraction.
#ifndef ZADIVEVU_EXTRACT_FAILURE_H
#define ZADIVEVU_EXTRACT_FAILURE_H

#include "archive_reader.h"

#define EXTRACT_FAILURE_CAPTION "Extractor"

// What the box names: the archive, the member concerned (or null) and the
// file being written (or null).
struct FailureSubject {
    LPCSTR archivePath;
    LPCSTR memberName;
    LPCSTR outputPath;
};

// Whether the box for `problem` names the member concerned.
bool ProblemNamesMember(ArchiveProblem problem);

// The text of that box, cut to `size` bytes with its NUL.
void FormatExtractFailure(LPSTR text, int size, ArchiveProblem problem,
                          const FailureSubject& subject);

// Shows one OK box under "Extractor" that says what went wrong.
void ShowExtractFailure(HWND owner, ArchiveProblem problem, const FailureSubject& subject);

#endif
