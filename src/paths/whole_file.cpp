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

int PutFileInPlace(LPCSTR tempPath, LPCSTR target, DWORD flags)
{
    if (MoveFileExA(tempPath, target, MOVEFILE_REPLACE_EXISTING | flags))
        return 1;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return 0;
    // Windows 95 and 98: no replacing rename. A target that cannot be
    // deleted (read-only, in use) stays as it was.
    if (!DeleteFileA(target) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return 0;
    return MoveFileA(tempPath, target) ? 1 : 0;
}
