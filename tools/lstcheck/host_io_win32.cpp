/*
 * Does the host work of the checker through the Win32 ANSI calls: resolving paths, making and
 * emptying a scratch folder, classifying a path, and running a call that may stop at a message
 * box. The path functions report failure as an empty string. The boxed call runs on a second
 * thread while the calling thread polls for that thread's dialogs and dismisses them.
 */
#include <windows.h>

#include "host_io.h"

std::string ArgumentToWinPath(const std::string& argument)
{
    CHAR full[MAX_PATH];
    DWORD length = GetFullPathNameA(argument.c_str(), MAX_PATH, full, NULL);
    // On success the length excludes the NUL, so 259 characters still fit; for a longer path it is
    // the size needed, and full holds no usable path.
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
    // An empty path would turn the search pattern into "\*", the root of the current drive.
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
                // DeleteFileA refuses a read-only file, which would then keep its folder from
                // being removed.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        // An open search handle can keep the directory in use, so it is closed before
        // RemoveDirectoryA.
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

namespace {

#define BOX_TEXT_ID 0xFFFF  // the static control that holds a message box's text
#define BOX_LOOK_MS 50

struct BoxedThread {
    BoxedCall call;
    void* context;
    long result;
};

DWORD WINAPI RunBoxed(LPVOID parameter)
{
    BoxedThread* boxed = static_cast<BoxedThread*>(parameter);
    boxed->result = boxed->call(boxed->context);
    return 0;
}

// Closes every message box of the thread, keeping the text of the last.
BOOL CALLBACK CloseBox(HWND window, LPARAM parameter)
{
    CHAR className[16];
    if (GetClassNameA(window, className, sizeof(className)) == 0 ||
        lstrcmpA(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    CHAR text[1024];
    if (GetDlgItemTextA(window, BOX_TEXT_ID, text, sizeof(text)) > 0)
        *reinterpret_cast<std::string*>(parameter) = text;
    // Posting returns at once; sending would make the polling thread wait on the box's thread.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

}  // namespace

long CallWithoutWaiting(BoxedCall call, void* context, std::string& boxText)
{
    boxText.clear();
    BoxedThread boxed = {call, context, 0};
    DWORD threadId = 0;
    HANDLE thread = CreateThread(NULL, 0, RunBoxed, &boxed, 0, &threadId);
    // Without a thread the call runs here, where no box is closed and boxText stays empty.
    if (thread == NULL)
        return call(context);
    // The thread writes into boxed on this stack frame, so this function must not return before it
    // ends.
    while (WaitForSingleObject(thread, BOX_LOOK_MS) == WAIT_TIMEOUT)
        EnumThreadWindows(threadId, CloseBox, reinterpret_cast<LPARAM>(&boxText));
    CloseHandle(thread);
    return boxed.result;
}
