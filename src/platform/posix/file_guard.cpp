// May this file be changed: the one answer for opening a file to write it,
// copying onto it, deleting it and replacing it, as Windows refuses each:
// a folder, a read-only file (for every user, root too), and the file of a
// library this process has loaded.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/layer.h"

namespace layer {

DWORD RefusalToChange(const std::string& host, const struct stat& st, Change change)
{
    if (S_ISDIR(st.st_mode) || ((st.st_mode & S_IWUSR) == 0))
        return ERROR_ACCESS_DENIED;
    (void)host;
    if (!IsLoadedModuleFile(st))
        return ERROR_SUCCESS;
    return change == Change::Write ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
}

}  // namespace layer
