#include "floppy_layout.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "medium_names.h"
#include "run_program.h"

namespace {

struct NamedFormat {
    const char* name;
    FloppyFormat format;
};

// Sectors of 512 bytes: the boot sector, two FATs and the root folder come
// off the disk before the clusters for files.
const NamedFormat kFormats[] = {
    {"1.44M", {512, 2847, 224, 1440}},
    {"1.2M", {512, 2371, 224, 1200}},
    {"720K", {1024, 713, 112, 720}},
    {"2.88M", {1024, 2863, 240, 2880}},
};

bool IsShortNameChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("!#$%&'()-@^_`{}~", c);
}

bool IsShortName(const std::string& name)
{
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        (dot != std::string::npos && ext.empty()))
        return false;
    for (unsigned char c : base + ext)
        if (c == 0 || !IsShortNameChar(c))
            return false;
    return true;
}

struct Disk {
    uint64_t clusters = 0;
    unsigned entries = 1;  // the volume label
};

uint64_t ClustersFor(uint64_t size, const FloppyFormat& format)
{
    return (size + format.clusterBytes - 1) / format.clusterBytes;
}

bool Fits(const Disk& disk, const MediumFile& file, const FloppyFormat& format)
{
    return disk.clusters + ClustersFor(file.size, format) <= format.clusters &&
           disk.entries + RootEntriesFor(file.name) <= format.rootEntries;
}

void Put(Disk& disk, const MediumFile& file, const FloppyFormat& format)
{
    disk.clusters += ClustersFor(file.size, format);
    disk.entries += RootEntriesFor(file.name);
}

}  // namespace

bool ParseDiskSize(const std::string& text, FloppyFormat& format, std::string& error)
{
    for (const NamedFormat& named : kFormats) {
        if (strcasecmp(text.c_str(), named.name) == 0) {
            format = named.format;
            return true;
        }
    }
    char* end = NULL;
    unsigned long long bytes =
        text.empty() || text[0] == '-' ? 0 : strtoull(text.c_str(), &end, 10);
    if (bytes < 512 || end == NULL || *end != '\0') {
        error =
            "--disk-size takes 1.44M, 1.2M, 720K, 2.88M or a count of bytes (512 or more), not " +
            text;
        return false;
    }
    format = FloppyFormat{512, bytes / 512, 224, 0};
    return true;
}

unsigned RootEntriesFor(const std::string& ansiName)
{
    if (IsShortName(ansiName))
        return 1;
    return 1 + (unsigned)((ansiName.size() + 12) / 13);
}

bool LayOutDisks(std::vector<MediumFile>& files, const FloppyFormat& format, std::vector<int>& disk,
                 std::string& error)
{
    // The [Files] archives go before its other files, so that each can be
    // preceded on a new disk by one of those.
    std::vector<MediumFile> first, queue;
    for (MediumSection section : {MediumSection::None, MediumSection::MfcDll, MediumSection::Files})
        for (int archives = 1; archives >= 0; --archives)
            for (const MediumFile& file : files)
                if (file.section == section &&
                    (file.kind == MediumKind::Archive) == (archives == 1))
                    (section == MediumSection::None ? first : queue).push_back(file);
    for (const MediumFile& file : queue) {
        Disk empty;
        if (!Fits(empty, file, format)) {
            error = AnsiToUtf8(file.name) + " (" + std::to_string(file.size) +
                    " bytes) is larger than one disk: the tool cannot span a file";
            return false;
        }
    }

    std::vector<MediumFile> laid;
    disk.clear();
    Disk current;
    for (const MediumFile& file : first) {
        if (!Fits(current, file, format)) {
            error = "disk 1 cannot hold the tool, SETUP.LST, the extractor and the run-time DLLs";
            return false;
        }
        Put(current, file, format);
        laid.push_back(file);
        disk.push_back(1);
    }
    int number = 1;
    bool startDisk = false;  // the next file starts a new disk
    while (!queue.empty()) {
        if (!startDisk && Fits(current, queue.front(), format)) {
            Put(current, queue.front(), format);
        } else if (queue.front().kind != MediumKind::Archive) {
            current = Disk();
            Put(current, queue.front(), format);
            ++number;
            startDisk = false;
        } else {
            size_t next = 1;
            while (next < queue.size() && queue[next].kind == MediumKind::Archive)
                ++next;
            if (next == queue.size()) {
                error = AnsiToUtf8(queue.front().name) + " would start disk " +
                        std::to_string(number + 1) +
                        ", but the tool asks for the next disk only for a file that LZ32 opens";
                return false;
            }
            // That file starts the next disk, and the archive follows it.
            MediumFile moved = queue[next];
            queue.erase(queue.begin() + (long)next);
            queue.insert(queue.begin(), moved);
            startDisk = true;
            continue;
        }
        laid.push_back(queue.front());
        disk.push_back(number);
        queue.erase(queue.begin());
    }
    files = laid;
    return true;
}

bool WriteFloppyImage(const FloppyFormat& format, const std::string& label,
                      const std::vector<std::string>& paths, const std::string& image)
{
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    if (!RunProgram({"mformat", "-C", "-f", std::to_string(format.mformatSize), "-v", label, "-i",
                     image, "::"}))
        return false;
    std::vector<std::string> copy = {"mcopy", "-i", image};
    copy.insert(copy.end(), paths.begin(), paths.end());
    copy.push_back("::/");
    return paths.empty() || RunProgram(copy);
}
