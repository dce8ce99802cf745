/*
 * Decides whether a string can serve as a member name, leaving Windows' own naming rules to the
 * win_names helpers.
 */
#include "lsz_name.h"

#include "lsz_format.h"
#include "winrules/win_names.h"

int LszNameLength(const char* field, size_t fieldSize)
{
    for (size_t i = 0; i < fieldSize; ++i)
        if (field[i] == '\0')
            return (int)i;
    return -1;
}

bool LszIsPlainName(const char* name)
{
    size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        unsigned char c = (unsigned char)name[length];
        // DEL is allowed by Windows but not by the format.
        if (length >= LSZ_MAX_NAME_LENGTH || IsForbiddenNameChar(c) || c == 0x7F)
            return false;
        // Looking one character ahead stays inside the string: after the last character it meets
        // the NUL.
        if (name[length] == '.' && name[length + 1] == '.')
            return false;
    }
    if (length == 0 || TrimmedNameLength(name, length) != length)
        return false;
    return !IsWindowsDeviceName(name);
}

bool LszSameName(const char* a, const char* b)
{
    return SameWindowsName(a, b);
}
