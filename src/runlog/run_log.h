// The run log: when LSTINST_LOG names a file, the run appends one JSON
// object a line to it, each line written by one WriteFile on a file opened
// for appending, so that runs at once never mix within a line. Without the
// variable, or with a file that cannot be opened, nothing is written and
// every call below returns at once without a platform call.
#ifndef LSTINST_RUN_LOG_H
#define LSTINST_RUN_LOG_H

#include "platform/platform.h"

// Reads LSTINST_LOG (one GetEnvironmentVariableA) and opens the file.
void OpenRunLog(void);

// Whether records are being written; callers gather values only for them.
int RunLogActive(void);

// A record is built field by field and written by RunLogFinish:
//   {"event":EVENT, NAME:VALUE, ...}
// Strings are Windows-1252 text, written as plain ASCII with \u escapes;
// a NULL string is written as null.
void RunLogStart(LPCSTR event);
void RunLogString(LPCSTR name, LPCSTR value);
void RunLogNumber(LPCSTR name, DWORD value);
void RunLogFinish(void);

// The major.minor text of a dwFileVersionMS value ("3.1") into `text`.
#define VERSION_TEXT_SIZE 16
void FormatVersionText(DWORD versionMs, CHAR (&text)[VERSION_TEXT_SIZE]);

#endif
