#include "platform/posix/version_pe.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace layer {
namespace {

const uint16_t kDosMagic = 0x5A4D;         // "MZ"
const uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
const uint16_t kPe32Magic = 0x10B;
const uint16_t kPe32PlusMagic = 0x20B;
const uint32_t kResourceDirectoryIndex = 2;
const uint32_t kRtVersion = 16;
const uint32_t kVersionInfoName = 1;  // VS_VERSION_INFO
const uint32_t kSectionHeaderSize = 40;
const uint32_t kResourceDirectorySize = 16;
const uint32_t kResourceEntrySize = 8;
const uint32_t kResourceDataEntrySize = 16;
const uint32_t kSubdirectoryBit = 0x80000000u;
// The root block's header, its key "VS_VERSION_INFO" with its NUL and
// padding, and the fixed record.
const uint64_t kRootRecordEnd = 40 + sizeof(VS_FIXEDFILEINFO);
const uint64_t kPageSize = 4096;

uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// The image as far as resource lookup needs it.
struct PeImage {
    int fd;
    uint64_t fileSize;
    std::vector<Section> sections;
};

// File offset of `rva` and how many bytes from there lie in its section's
// raw data inside the file (and, in *inSection, in its raw data at all).
bool RvaInFile(const PeImage& image, uint32_t rva, uint64_t* offset, uint64_t* available,
               uint64_t* inSection = nullptr)
{
    for (const Section& s : image.sections) {
        if (rva < s.virtualAddress)
            continue;
        const uint64_t delta = (uint64_t)rva - s.virtualAddress;
        const uint64_t extent = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
        if (delta >= extent)
            continue;
        const uint64_t at = (uint64_t)s.rawOffset + delta;
        if (delta >= s.rawSize || at >= image.fileSize)
            return false;
        *offset = at;
        *available = std::min<uint64_t>(s.rawSize - delta, image.fileSize - at);
        if (inSection != nullptr)
            *inSection = s.rawSize - delta;
        return true;
    }
    return false;
}

// The resource section: where its directory tree starts and how far it may
// reach. Offsets inside the tree are relative to its start.
struct ResourceTree {
    uint64_t base;
    uint32_t size;
};

// One directory of the tree: the entry with integer name `id`, or (when
// `languages` is set) the first of the preferred languages, else the first
// entry. Returns the entry's OffsetToData field.
bool PickEntry(const PeImage& image, const ResourceTree& tree, uint32_t dirOffset, uint32_t id,
               bool languages, uint32_t* target)
{
    if ((uint64_t)dirOffset + kResourceDirectorySize > tree.size)
        return false;
    uint8_t header[kResourceDirectorySize];
    if (!ReadExactAt(image.fd, tree.base + dirOffset, header, sizeof header))
        return false;
    const uint32_t count = (uint32_t)Le16(header + 12) + Le16(header + 14);
    const uint64_t entriesSize = (uint64_t)count * kResourceEntrySize;
    if (count == 0 || dirOffset + kResourceDirectorySize + entriesSize > tree.size)
        return false;

    std::vector<uint8_t> entries(entriesSize);
    if (!ReadExactAt(image.fd, tree.base + dirOffset + kResourceDirectorySize, entries.data(),
                     entries.size()))
        return false;

    if (languages) {
        // Language-neutral first, then US English, then whatever comes first.
        static const uint32_t preferred[] = {0x0000, 0x0409};
        for (uint32_t lang : preferred)
            for (uint32_t i = 0; i < count; i++)
                if (Le32(&entries[i * kResourceEntrySize]) == lang) {
                    *target = Le32(&entries[i * kResourceEntrySize + 4]);
                    return true;
                }
        *target = Le32(&entries[4]);
        return true;
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t name = Le32(&entries[i * kResourceEntrySize]);
        // An integer name is the entry's low word, as the platform reads it.
        if ((name & kSubdirectoryBit) == 0 && (name & 0xFFFF) == id) {
            *target = Le32(&entries[i * kResourceEntrySize + 4]);
            return true;
        }
    }
    return false;
}

bool ReadSections(PeImage& image, uint64_t tableOffset, uint32_t count)
{
    if (count == 0 || tableOffset + (uint64_t)count * kSectionHeaderSize > image.fileSize)
        return false;
    std::vector<uint8_t> table((size_t)count * kSectionHeaderSize);
    if (!ReadExactAt(image.fd, tableOffset, table.data(), table.size()))
        return false;
    image.sections.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* h = &table[(size_t)i * kSectionHeaderSize];
        image.sections[i] = Section{Le32(h + 12), Le32(h + 8), Le32(h + 16), Le32(h + 20)};
    }
    return true;
}

// The resource data directory (RVA, size) and the section table.
bool ReadHeaders(PeImage& image, uint32_t* resourceRva, uint32_t* resourceSize)
{
    uint8_t dos[64];
    if (!ReadExactAt(image.fd, 0, dos, sizeof dos) || Le16(dos) != kDosMagic)
        return false;
    const uint64_t peOffset = Le32(dos + 0x3C);

    uint8_t coff[24];
    if (!ReadExactAt(image.fd, peOffset, coff, sizeof coff) || Le32(coff) != kPeSignature)
        return false;
    const uint32_t sectionCount = Le16(coff + 4 + 2);
    const uint32_t optionalSize = Le16(coff + 4 + 16);

    std::vector<uint8_t> optional(optionalSize);
    if (optionalSize < 2 || !ReadExactAt(image.fd, peOffset + 24, optional.data(), optionalSize))
        return false;
    uint32_t countAt, directoriesAt;
    switch (Le16(optional.data())) {
    case kPe32Magic:
        countAt = 92;
        directoriesAt = 96;
        break;
    case kPe32PlusMagic:
        countAt = 108;
        directoriesAt = 112;
        break;
    default: return false;
    }
    const uint32_t directoryEnd = directoriesAt + (kResourceDirectoryIndex + 1) * 8;
    if (optionalSize < directoryEnd || Le32(&optional[countAt]) <= kResourceDirectoryIndex)
        return false;
    *resourceRva = Le32(&optional[directoriesAt + kResourceDirectoryIndex * 8]);
    *resourceSize = Le32(&optional[directoriesAt + kResourceDirectoryIndex * 8 + 4]);

    return ReadSections(image, peOffset + 24 + optionalSize, sectionCount);
}

}  // namespace

uint16_t Le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

// Bytes read at `offset` up to `size` or the file's end; -1 on an error.
static ssize_t ReadUpTo(int fd, uint64_t offset, uint8_t* to, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got = sys::Pread(fd, to + done, size - done, (off_t)(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (ssize_t)done;
}

bool ReadExactAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    return ReadUpTo(fd, offset, (uint8_t*)buffer, size) == (ssize_t)size;
}

bool ReadPaddedAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    const ssize_t got = ReadUpTo(fd, offset, (uint8_t*)buffer, size);
    if (got < 0)
        return false;
    memset((uint8_t*)buffer + got, 0, size - (size_t)got);
    return true;
}

// The tree has exactly three levels (type, name, language), and each is
// walked once, so a subdirectory offset that points back up the tree cannot
// make the walk go round.
bool FindPeVersionResource(int fd, PeResourceSpan* span, DWORD* error)
{
    *error = ERROR_BAD_EXE_FORMAT;
    struct stat st;
    if (sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    PeImage image{fd, (uint64_t)st.st_size, {}};

    uint32_t rva = 0, size = 0;
    if (!ReadHeaders(image, &rva, &size))
        return false;

    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    ResourceTree tree;
    if (rva == 0 || size < kResourceDirectorySize)
        return false;
    // A directory whose stated size runs past its section is cut to what the
    // section holds in the file.
    uint64_t available;
    if (!RvaInFile(image, rva, &tree.base, &available) || available < kResourceDirectorySize)
        return false;
    tree.size = (uint32_t)std::min<uint64_t>(size, available);

    uint32_t target;
    if (!PickEntry(image, tree, 0, kRtVersion, false, &target) || !(target & kSubdirectoryBit))
        return false;
    if (!PickEntry(image, tree, target & ~kSubdirectoryBit, kVersionInfoName, false, &target) ||
        !(target & kSubdirectoryBit))
        return false;
    if (!PickEntry(image, tree, target & ~kSubdirectoryBit, 0, true, &target) ||
        (target & kSubdirectoryBit))
        return false;

    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    if ((uint64_t)target + kResourceDataEntrySize > tree.size)
        return false;
    uint8_t entry[kResourceDataEntrySize];
    if (!ReadExactAt(fd, tree.base + target, entry, sizeof entry))
        return false;
    const uint32_t dataRva = Le32(entry);
    const uint32_t dataSize = Le32(entry + 4);
    // A block that the file's end cuts short after its fixed record, inside
    // its section's raw data and the file's last page, is read with zeros
    // past the end, as a view of the file gives it (Wine's version library
    // reads such a DLL's record).
    uint64_t dataOffset, inFile, inSection;
    if (dataSize == 0 || !RvaInFile(image, dataRva, &dataOffset, &inFile, &inSection))
        return false;
    const uint64_t lastPageEnd = (image.fileSize + kPageSize - 1) / kPageSize * kPageSize;
    const bool cutByFileEnd = dataSize <= inSection && inFile == image.fileSize - dataOffset &&
                              inFile >= kRootRecordEnd && dataOffset + dataSize <= lastPageEnd;
    if (dataSize > inFile && !cutByFileEnd)
        return false;

    span->fileOffset = dataOffset;
    span->size = dataSize;
    *error = ERROR_SUCCESS;
    return true;
}

}  // namespace layer
