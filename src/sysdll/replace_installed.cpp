#include "sysdll/replace_installed.h"

int ReplaceInstalledFile(LPCSTR newCopy, LPCSTR installedFile, LPCSTR systemDir)
{
    CHAR tempPath[MAX_PATH];
    if (GetTempFileNameA(systemDir, TEMP_FILE_PREFIX, 0, tempPath) == 0)
        return 0;
    if (CopyFileA(newCopy, tempPath, FALSE) &&
        MoveFileExA(tempPath, installedFile, MOVEFILE_REPLACE_EXISTING))
        return 1;

    // The copy takes the new copy's attributes; a read-only one would stay.
    SetFileAttributesA(tempPath, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(tempPath);
    return 0;
}
