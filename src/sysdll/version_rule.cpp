#include "sysdll/version_rule.h"

#include "paths/file_probe.h"
#include "paths/path_ops.h"

// Field of the record that `selector` names, or NULL.
static const DWORD* SelectField(const VS_FIXEDFILEINFO* info, int selector)
{
    switch (selector) {
    case VERSION_FILE_MS: return &info->dwFileVersionMS;
    case VERSION_FILE_LS: return &info->dwFileVersionLS;
    case VERSION_PRODUCT_MS: return &info->dwProductVersionMS;
    case VERSION_PRODUCT_LS: return &info->dwProductVersionLS;
    case VERSION_FLAGS_MASK: return &info->dwFileFlagsMask;
    case VERSION_FLAGS: return &info->dwFileFlags;
    case VERSION_OS: return &info->dwFileOS;
    case VERSION_TYPE: return &info->dwFileType;
    case VERSION_SUBTYPE: return &info->dwFileSubtype;
    default: return NULL;
    }
}

int GetFixedVersionField(LPCSTR path, int selector, DWORD* out)
{
    // Read by its full path: the version library looks for a relative one
    // (a destination typed as APP) beside the program first, where the
    // medium may hold another file by that relative name.
    CHAR fullPath[MAX_PATH];
    if (!FullPathOf(fullPath, path))
        return 0;
    path = fullPath;

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return 0;

    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == NULL)
        return 0;
    LPVOID block = GlobalLock(memory);

    int result = 0;
    VS_FIXEDFILEINFO* info = NULL;
    UINT length = 0;
    // A record shorter than VS_FIXEDFILEINFO would be read past its end.
    if (block != NULL && GetFileVersionInfoA(path, handle, size, block) &&
        VerQueryValueA(block, "\\", (LPVOID*)&info, &length) && info != NULL &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const DWORD* field = SelectField(info, selector);
        *out = field != NULL ? *field : 0;
        result = field != NULL;
    }

    GlobalUnlock(memory);
    GlobalFree(memory);
    return result;
}

int NewVersionWins(DWORD installedVersion, DWORD newVersion)
{
    WORD installedMajor = HIWORD(installedVersion), newMajor = HIWORD(newVersion);
    WORD installedMinor = LOWORD(installedVersion), newMinor = LOWORD(newVersion);
    if (installedMajor != newMajor)
        return installedMajor < newMajor;
    return installedMinor < newMinor;
}

int ShouldReplace(LPCSTR newCopy, LPCSTR installedFile)
{
    if (installedFile == NULL)
        return 1;

    if (!FileIsListed(installedFile))
        return 1;

    int answer = 1;
    DWORD installedVersion = 0;
    DWORD newVersion = 0;
    if (GetFixedVersionField(installedFile, VERSION_FILE_MS, &installedVersion)) {
        // A new copy without a record counts as version 0.0.
        GetFixedVersionField(newCopy, VERSION_FILE_MS, &newVersion);
        answer = NewVersionWins(installedVersion, newVersion);
    }

    if (answer)
        SetFileAttributesA(installedFile, FILE_ATTRIBUTE_NORMAL);
    return answer;
}
