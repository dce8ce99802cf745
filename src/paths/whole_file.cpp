#include "paths/whole_file.h"

#include "paths/path_ops.h"

int MakeTempFileBeside(LPCSTR path, CHAR (&tempPath)[MAX_PATH])
{
    CHAR folder[MAX_PATH];
    if (lstrlenA(path) >= MAX_PATH)
        return 0;
    lstrcpyA(folder, path);
    RemoveFileName(folder);
    // The folder, a backslash and "LST<4 hex digits>.tmp" must fit.
    if (lstrlenA(folder) + 1 + 3 + 4 + 4 >= MAX_PATH)
        return 0;
    return GetTempFileNameA(folder, TEMP_FILE_PREFIX, 0, tempPath) != 0;
}

// Windows 95 and 98 have no replacing rename. The old file is renamed aside
// under a temporary name, the new one takes its name, and only then is the
// old one deleted: a rename that fails puts the old file back, so no fault
// between the steps loses both copies.
static int ReplaceByRenames(LPCSTR tempPath, LPCSTR target)
{
    DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND && MoveFileA(tempPath, target) ? 1 : 0;
    // A read-only file is refused, as deleting it would be.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    CHAR aside[MAX_PATH];
    // MoveFileA does not replace either: the aside name is made, then freed.
    if (!MakeTempFileBeside(target, aside) || !DeleteFileA(aside))
        return 0;
    if (!MoveFileA(target, aside))
        return 0;
    if (!MoveFileA(tempPath, target)) {
        DWORD error = GetLastError();
        MoveFileA(aside, target);
        SetLastError(error);
        return 0;
    }
    // An old file that cannot be deleted now (in use) stays under the
    // aside name; the new one is in place all the same.
    DeleteFileA(aside);
    return 1;
}

int PutFileInPlace(LPCSTR tempPath, LPCSTR target, DWORD flags)
{
    if (MoveFileExA(tempPath, target, MOVEFILE_REPLACE_EXISTING | flags))
        return 1;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return 0;
    return ReplaceByRenames(tempPath, target);
}
