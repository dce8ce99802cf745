/*
 * Turns a disk size as typed into cluster and root folder figures, and works out what one file
 * takes of each. ParseDiskSize tries the named formats first and then a plain byte count. It must
 * succeed before its format is used, as FloppyClusters divides by the cluster size it fills in.
 */
#include "floppy_format.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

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
    // strchr also finds the terminator, so a zero byte would pass here; IsShortName tests for it
    // first.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("!#$%&'()-@^_`{}~", c);
}

bool IsShortName(const std::string& name)
{
    // The split is at the first dot. A second dot lands in the extension and is refused there, as
    // a dot is no short name character.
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

}  // namespace

uint64_t FloppyClusters(uint64_t size, const FloppyFormat& format)
{
    // Rounds up: 513 bytes in clusters of 512 take 2, and an empty file takes 0.
    return (size + format.clusterBytes - 1) / format.clusterBytes;
}

bool ParseDiskSize(const std::string& text, FloppyFormat& format, std::string& error)
{
    for (const NamedFormat& named : kFormats) {
        if (strcasecmp(text.c_str(), named.name) == 0) {
            format = named.format;
            return true;
        }
    }
    char* end = NULL;
    // A leading minus is caught first because strtoull would wrap it to a huge count. end then
    // stays NULL, which the next test refuses.
    unsigned long long bytes =
        text.empty() || text[0] == '-' ? 0 : strtoull(text.c_str(), &end, 10);
    if (bytes < 512 || end == NULL || *end != '\0') {
        error =
            "--disk-size takes 1.44M, 1.2M, 720K, 2.88M or a count of bytes (512 or more), not " +
            text;
        return false;
    }
    // Rounds down: 1000 bytes give 1 cluster.
    format = FloppyFormat{512, bytes / 512, 224, 0};
    return true;
}

unsigned RootEntriesFor(const std::string& ansiName)
{
    if (IsShortName(ansiName))
        return 1;
    // 13 characters need 1 + 1 entries, 14 need 1 + 2.
    return 1 + (unsigned)((ansiName.size() + 12) / 13);
}
