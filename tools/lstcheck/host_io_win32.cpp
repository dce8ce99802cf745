#include <windows.h>

#include "host_io.h"

std::string ArgumentToWinPath(const std::string& argument)
{
    CHAR full[MAX_PATH];
    DWORD length = GetFullPathNameA(argument.c_str(), MAX_PATH, full, NULL);
    if (length == 0 || length >= MAX_PATH)
        return "";
    return full;
}

std::string CreateScratchFolder()
{
    CHAR tempDir[MAX_PATH];
    CHAR name[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, tempDir);
    if (length == 0 || length >= MAX_PATH || GetTempFileNameA(tempDir, "LCK", 0, name) == 0)
        return "";
    // The unique name GetTempFileNameA reserved becomes the folder.
    DeleteFileA(name);
    if (!CreateDirectoryA(name, NULL))
        return "";
    return name;
}

void RemoveScratchFolder(const std::string& winPath)
{
    if (winPath.empty())
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((winPath + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = winPath + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveScratchFolder(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(winPath.c_str());
}

// Windows has no FIFO in its folders; what is not a file or a folder there
// is a device name, which GetFileAttributesA does not find as a file.
int PathKind(const std::string& winPath)
{
    DWORD attributes = GetFileAttributesA(winPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PATH_IS_MISSING;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PATH_IS_FOLDER;
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? PATH_IS_OTHER : PATH_IS_FILE;
}
