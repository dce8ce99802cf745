#include "sysdll/replace_installed.h"

#include "paths/whole_file.h"

// The copy is made over the temporary file, which is there already, and
// over a file that is there Wine keeps that file's attributes: a read-only
// new copy makes a read-only temporary file all the same, as a copy to the
// installed name would be.
static void TakeReadOnlyOf(LPCSTR newCopy, LPCSTR tempPath)
{
    DWORD attributes = GetFileAttributesA(newCopy);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(tempPath, FILE_ATTRIBUTE_READONLY);
}

int ReplaceInstalledFile(LPCSTR newCopy, LPCSTR installedFile)
{
    CHAR tempPath[MAX_PATH];
    if (!MakeTempFileBeside(installedFile, tempPath))
        return 0;
    // Written through: a system DLL is on disk before the run goes on.
    if (CopyFileA(newCopy, tempPath, FALSE)) {
        TakeReadOnlyOf(newCopy, tempPath);
        if (PutFileInPlace(tempPath, installedFile, MOVEFILE_WRITE_THROUGH))
            return 1;
    }

    // The copy takes the new copy's attributes; a read-only one would stay.
    SetFileAttributesA(tempPath, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(tempPath);
    return 0;
}
