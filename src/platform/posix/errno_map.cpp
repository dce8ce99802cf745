// The one mapping from a Linux errno to the Win32 error that Windows reports
// for the same fault. Where the documentation leaves it open, the value is
// the one the Windows build gets under Wine for the same errno (measured:
// docs/behaviour.md, "Errors"). An errno not listed is a fault the layer
// does not expect; it reads as ERROR_GEN_FAILURE, never as a refusal that
// would send the user after the wrong cause.
#include <errno.h>

#include "platform/posix/layer.h"

namespace layer {

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;  // a component above is a file
    case EACCES:
    case EPERM:  // an immutable file, a sticky folder
    case EROFS:  // Wine: a read-only mount refuses with access denied
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;  // NTFS reports a quota as a full disk
    case EIO: return ERROR_NOT_READY;     // Wine: the device is not ready
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EBUSY: return ERROR_LOCK_VIOLATION;       // Wine: a rename of a mount point
    case ETXTBSY: return ERROR_SHARING_VIOLATION;  // a running program's file
    case EAGAIN: return ERROR_SHARING_VIOLATION;   // a lock held by another process
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace layer
