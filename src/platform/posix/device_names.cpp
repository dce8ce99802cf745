// Windows' device names (CON, NUL, COM1, ...) where a file name is opened:
// Windows opens the device, whatever folder the name is in (so long as that
// folder is there) and whatever its extension. The native layer gives the outcome the Windows build
// gets under Wine for each (docs/behaviour.md, "Device names"): a device that takes the data (NUL,
// and AUX and COM1, the first serial port) is a sink that discards it; the console cannot be opened
// as a file; a port that is not there (PRN and LPT0-9, COM0 and COM2-9) is not found.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/layer.h"
#include "winrules/win_names.h"

namespace layer {
namespace {

// The name's letters before its extension, trailing blanks dropped, in
// capitals, with a superscript digit as its digit.
std::string DeviceBase(const char* name)
{
    std::string base(name, strcspn(name, "."));
    base.resize(TrimmedNameLength(base.c_str(), base.size()));
    for (char& c : base) {
        unsigned char u = (unsigned char)c;
        c = u == 0xB9 ? '1' : u == 0xB2 ? '2' : u == 0xB3 ? '3' : UpperAscii(c);
    }
    return base;
}

// What follows the path's last backslash or slash, or the colon of a drive
// letter ("C:NUL"). A slash that counts comes after the last backslash, so
// the second search starts there.
const char* LastComponent(const char* winPath)
{
    const char* name = winPath[0] != '\0' && winPath[1] == ':' ? winPath + 2 : winPath;
    if (const char* backslash = strrchr(name, '\\'))
        name = backslash + 1;
    if (const char* slash = strrchr(name, '/'))
        name = slash + 1;
    return name;
}

// Whether the folder the device name `name` of `winPath` stands in is
// there: Windows opens a device only in a folder that is (M:\NEW\NUL with
// no NEW, or with NEW a file, is a path not found for every call, measured
// with the Windows build under Wine 8).
bool DeviceFolderExists(LPCSTR winPath, const char* name)
{
    if (name == winPath)
        return true;  // the current folder
    std::string folder(winPath, (size_t)(name - winPath));
    std::string host;
    DWORD error;
    struct stat st;
    return ToHostPath(folder.c_str(), Lookup::Existing, host, &error) &&
           sys::Stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Device DeviceOfName(LPCSTR winPath)
{
    const char* name = LastComponent(winPath);
    if (!IsWindowsDeviceName(name))
        return Device::None;
    if (!DeviceFolderExists(winPath, name))
        return Device::NoFolder;
    std::string base = DeviceBase(name);
    if (base == "NUL" || base == "AUX" || base == "COM1")
        return Device::Sink;
    if (base == "CON" || base == "CONIN$" || base == "CONOUT$")
        return Device::Console;
    return Device::Absent;
}

int OpenDevice(Device device, DWORD* error)
{
    if (device == Device::Sink) {
        int fd = sys::Open("/dev/null", O_RDWR | O_CLOEXEC, 0);
        *error = fd >= 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
        return fd;
    }
    *error = device == Device::Console    ? ERROR_INVALID_HANDLE
             : device == Device::NoFolder ? ERROR_PATH_NOT_FOUND
                                          : ERROR_FILE_NOT_FOUND;
    return -1;
}

DWORD DeviceRefusal(Device device, bool asSource)
{
    if (asSource && device == Device::Sink)
        return ERROR_INVALID_PARAMETER;  // a sink is no file to copy or delete
    DWORD error;
    int fd = OpenDevice(device, &error);
    if (fd >= 0)
        sys::Close(fd);
    return error;
}

}  // namespace layer
