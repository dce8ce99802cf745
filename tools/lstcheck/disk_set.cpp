/*
 * Works on a set of floppy disks, each given as a folder: one function finds the disk holding a
 * file, the other adds up what each folder's contents would take on a real disk. Both number the
 * disks from 1, so index 0 is disk 1 and 0 is free to mean no disk.
 */
#include "disk_set.h"

#include "paths/file_probe.h"
#include "winrules/win_names.h"

namespace {

// Empty when the join fails; DiskHolding passes over such a disk instead of probing a bad path.
std::string JoinName(const std::string& dir, const std::string& name)
{
    CHAR path[MAX_PATH];
    return JoinWindowsPath(path, MAX_PATH, dir.c_str(), name.c_str()) ? path : "";
}

}  // namespace

int DiskHolding(const std::vector<std::string>& disks, const std::string& name)
{
    // When several disks hold the name, the lowest numbered one wins.
    for (size_t i = 0; i < disks.size(); ++i) {
        std::string path = JoinName(disks[i], name);
        if (!path.empty() && FileExists(path.c_str()))
            return (int)i + 1;
    }
    return 0;
}

void CheckDiskCapacity(const std::vector<std::string>& disks, const FloppyFormat& format,
                       Findings& findings)
{
    for (size_t i = 0; i < disks.size(); ++i) {
        uint64_t clusters = 0;
        unsigned entries = 1;  // the volume label
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(JoinName(disks[i], "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                if (name == "." || name == "..")
                    continue;
                bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
                uint64_t size = ((uint64_t)found.nFileSizeHigh << 32) | found.nFileSizeLow;
                // The search does not go into folders, so a folder counts as one cluster whatever
                // it holds.
                clusters += folder ? 1 : FloppyClusters(size, format);
                entries += RootEntriesFor(name);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        // The number is set just for this disk's findings and put back to 0 below, or later
        // findings would carry it too.
        findings.SetDisk((int)i + 1);
        // A total equal to the limit still fits. Clusters and entries are tested apart, so one
        // disk can get two findings.
        if (clusters > format.clusters)
            findings.Add(FOUND_DISK_FULL, 0,
                         "its files take " + std::to_string(clusters) + " clusters of " +
                             std::to_string(format.clusterBytes) + " bytes; the disk has " +
                             std::to_string(format.clusters));
        if (entries > format.rootEntries)
            findings.Add(FOUND_DISK_FULL, 0,
                         "its files and volume label take " + std::to_string(entries) +
                             " root folder entries; the disk has " +
                             std::to_string(format.rootEntries));
        findings.SetDisk(0);
    }
}
