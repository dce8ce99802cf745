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
// MoveFileExA is not implemented (Windows 95 and 98), the target is renamed
// aside, the temporary file renamed after it and the old file deleted; a
// failed rename puts the old file back. Between the renames there is no file
// of the target's name. Returns 1 when the new file is in place; on 0 the
// target is as it was and the temporary file is still there for the caller
// to remove.
int PutFileInPlace(LPCSTR tempPath, LPCSTR target, DWORD flags);

#endif
