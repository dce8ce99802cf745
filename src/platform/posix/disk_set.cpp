// LSTINST_DISKS: trying a set of floppies on Linux. Each folder of the list
// is one disk; the drive that the tool reads them from is a link in the
// prefix, which the prompt's Retry points at the next disk in turn.
#include <ctype.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <vector>

#include "platform/posix/layer.h"
#include "platform/posix/syscalls.h"

namespace layer {
namespace {

std::vector<std::string> DiskFolders()
{
    std::vector<std::string> disks;
    const char* list = getenv("LSTINST_DISKS");
    std::string rest = list != NULL ? list : "";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string folder = rest.substr(0, colon);
        if (!folder.empty())
            disks.push_back(folder);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return disks;
}

std::string Resolved(const std::string& path)
{
    char* full = sys::Realpath(path.c_str(), NULL);
    std::string resolved = full != NULL ? full : "";
    free(full);
    return resolved;
}

}  // namespace

std::string InsertNextDisk(LPCSTR winPath)
{
    std::vector<std::string> disks = DiskFolders();
    if (disks.empty() || winPath == NULL || !isalpha((unsigned char)winPath[0]) ||
        winPath[1] != ':')
        return std::string();
    char letter = (char)tolower((unsigned char)winPath[0]);
    std::string link = PrefixDir() + "/dosdevices/" + letter + ":";
    struct stat st;
    if (sys::Lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::string();  // no drive, or a folder of its own: nothing to insert

    // Only a drive that holds a disk of the set takes the next one: the
    // others (C:, Z: and the like) stay as they are.
    std::string current = Resolved(link);
    size_t next = disks.size();
    for (size_t i = 0; i < disks.size() && next == disks.size(); ++i)
        if (!current.empty() && Resolved(disks[i]) == current)
            next = (i + 1) % disks.size();
    if (next == disks.size())
        return std::string();
    std::string folder = Resolved(disks[next]);
    std::string temp = link + ".next";
    sys::Unlink(temp.c_str());
    if (folder.empty() || sys::Symlink(folder.c_str(), temp.c_str()) != 0 ||
        sys::Rename(temp.c_str(), link.c_str()) != 0) {
        sys::Unlink(temp.c_str());
        return std::string();
    }
    std::string drive = std::string(1, (char)toupper((unsigned char)letter)) + ":";
    std::string number = std::to_string(next + 1);
    AppendBoxLog("{\"kind\":\"disk\",\"drive\":\"" + drive + "\",\"disk\":" + number +
                 ",\"path\":" + JsonString(Utf8ToAnsi(folder).c_str()) + "}");
    return "Disk " + number + " of " + std::to_string(disks.size()) + " (" + folder +
           ") is now in drive " + drive + "\n";
}

}  // namespace layer
