#include "sysdll/replace_installed.h"

#include "paths/whole_file.h"

int ReplaceInstalledFile(LPCSTR newCopy, LPCSTR installedFile)
{
    CHAR tempPath[MAX_PATH];
    if (!MakeTempFileBeside(installedFile, tempPath))
        return 0;
    // Written through: a system DLL is on disk before the run goes on.
    if (CopyFileA(newCopy, tempPath, FALSE) &&
        PutFileInPlace(tempPath, installedFile, MOVEFILE_WRITE_THROUGH))
        return 1;

    // The copy takes the new copy's attributes; a read-only one would stay.
    SetFileAttributesA(tempPath, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(tempPath);
    return 0;
}
