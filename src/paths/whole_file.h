// Putting a finished file in place of another in one step, so that the file
// of that name is at every moment the old one or the whole new one.
#ifndef LSTINST_WHOLE_FILE_H
#define LSTINST_WHOLE_FILE_H

#include "platform/platform.h"

// What the tool's temporary files are called: "LST", a number, ".tmp".
#define TEMP_FILE_PREFIX "LST"

// Makes a new, empty temporary file in the folder of `path` (the folder part
// of a file's path, cut at its last backslash) and writes its path into
// `tempPath`. Returns 1; 0 when none can be made there.
int MakeTempFileBeside(LPCSTR path, CHAR (&tempPath)[MAX_PATH]);

// Renames `tempPath` over `target`, replacing a file of that name:
// MoveFileExA with MOVEFILE_REPLACE_EXISTING and `flags`, one step. Where
// MoveFileExA is not implemented (Windows 95 and 98), the target is deleted
// and the temporary file renamed after it: between the two there is no file
// of that name. Returns 1 when the new file is in place; on 0 the temporary
// file is still there for the caller to remove.
int PutFileInPlace(LPCSTR tempPath, LPCSTR target, DWORD flags);

#endif
