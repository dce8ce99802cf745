#include "paths/path_ops.h"

#include "winrules/win_names.h"

static int EndsInBackslash(LPCSTR path, int length)
{
    return length > 0 && path[length - 1] == '\\';
}

LPSTR AddBackslash(CHAR (&path)[MAX_PATH])
{
    int length = lstrlenA(path);
    if (!EndsInBackslash(path, length) && length < MAX_PATH - 1) {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
    return path;
}

LPSTR JoinPath(CHAR (&out)[MAX_PATH], LPCSTR directory, LPCSTR name)
{
    return JoinWindowsPath(out, MAX_PATH, directory, name) ? out : NULL;
}

LPSTR BuildFilePath(CHAR (&out)[MAX_PATH], LPCSTR directory, LPCSTR name)
{
    // Between a directory and a name JoinPath puts the backslash AddBackslash
    // would, and fails alike: most paths are built in one step.
    if (directory[0] != '\0' && name[0] != '\0')
        return JoinPath(out, directory, name);

    // The directory as AddBackslash leaves it ("" becomes "\"), then the
    // name: JoinPath adds no second backslash.
    CHAR base[MAX_PATH];
    if (JoinPath(base, directory, "") != NULL)
        AddBackslash(base);
    if (!EndsInBackslash(base, lstrlenA(base))) {
        out[0] = '\0';
        return NULL;
    }
    return JoinPath(out, base, name);
}

// Last occurrence of byte `c` in `text`, or NULL. Sought from the end: the
// byte sought usually starts a path's short last part.
static LPCSTR FindLast(LPCSTR text, CHAR c)
{
    for (LPCSTR p = text + lstrlenA(text); p != text;)
        if (*--p == c)
            return p;
    return NULL;
}

LPSTR SplitPath(CHAR (&out)[MAX_PATH], LPCSTR path, int selector)
{
    CHAR work[MAX_PATH];
    CHAR directory[MAX_PATH];
    CHAR fileName[SPLIT_PART_SIZE];
    CHAR extension[SPLIT_PART_SIZE];
    ZeroMemory(work, sizeof(work));
    ZeroMemory(directory, sizeof(directory));
    ZeroMemory(fileName, sizeof(fileName));
    ZeroMemory(extension, sizeof(extension));

    if (lstrlenA(path) > MAX_PATH - 1)
        return out;
    lstrcpyA(work, path);

    LPCSTR dot = FindLast(work, '.');
    if (dot != NULL) {
        if (lstrlenA(dot + 1) > SPLIT_PART_SIZE - 1)
            return out;
        lstrcpyA(extension, dot + 1);
        work[dot - work] = '\0';
    }

    LPCSTR backslash = FindLast(work, '\\');
    if (backslash != NULL) {
        if (lstrlenA(backslash + 1) > SPLIT_PART_SIZE - 1)
            return out;
        lstrcpyA(fileName, backslash + 1);
        work[backslash - work] = '\0';
    }

    lstrcpyA(directory, work);

    if (selector & SPLIT_FILE_NAME)
        lstrcpyA(out, fileName);
    else if (selector & SPLIT_EXTENSION)
        lstrcpyA(out, extension);
    else if (selector & SPLIT_DIRECTORY)
        lstrcpyA(out, directory);
    return out;
}

LPSTR RemoveFileName(CHAR (&path)[MAX_PATH])
{
    LPCSTR backslash = FindLast(path, '\\');
    if (backslash != NULL)
        path[backslash - path] = '\0';
    return path;
}

LPCSTR FileNamePart(LPCSTR path)
{
    LPCSTR backslash = FindLast(path, '\\');
    return backslash != NULL ? backslash + 1 : path;
}

LPSTR FullPathOf(CHAR (&out)[MAX_PATH], LPCSTR path)
{
    DWORD length = GetFullPathNameA(path, MAX_PATH, out, NULL);
    if (length == 0 || length >= MAX_PATH) {
        out[0] = '\0';
        return NULL;
    }
    return out;
}
