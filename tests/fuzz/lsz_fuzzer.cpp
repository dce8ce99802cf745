// LSZ archives: the extractor's archive reader on the fuzzer's bytes as a
// file, run as the extractor runs it (table, every member, the end), with
// each member written to an output folder when the table is good. Every
// input is run twice: as it is, and with its checksums made right, so that
// mutations reach the names, sizes and member data behind the CRC checks.
#include <string.h>

#include <filesystem>
#include <vector>

#include "archive_reader.h"
#include "fuzz_target.h"
#include "lsz_crc32.h"

namespace fs = std::filesystem;

namespace {

using test_support::Bytes;

ArchiveTable g_table;  // 18 KiB: off the stack

// The same bytes with every member CRC that the data covers and the table
// CRC recomputed.
Bytes WithChecksumsRepaired(Bytes bytes)
{
    if (bytes.size() < LSZ_HEADER_SIZE)
        return bytes;
    uint8_t* b = bytes.data();
    const size_t size = bytes.size();
    size_t count = LszGet16(b + 6);
    if (count > LSZ_MAX_MEMBERS)
        count = LSZ_MAX_MEMBERS;
    if (count > (size - LSZ_HEADER_SIZE) / LSZ_ENTRY_SIZE)
        count = (size - LSZ_HEADER_SIZE) / LSZ_ENTRY_SIZE;
    uint8_t* table = b + LSZ_HEADER_SIZE;
    size_t offset = LSZ_HEADER_SIZE + count * LSZ_ENTRY_SIZE;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* entry = table + i * LSZ_ENTRY_SIZE;
        uint32_t memberSize = LszGet32(entry + LSZ_NAME_FIELD_SIZE);
        if (memberSize > size - offset)
            break;
        LszPut32(entry + LSZ_NAME_FIELD_SIZE + 4, LszCrc32(0, b + offset, memberSize));
        offset += memberSize;
    }
    LszPut32(b + 8, LszCrc32(0, table, count * LSZ_ENTRY_SIZE));
    return bytes;
}

void ResetOutputFolder()
{
    std::error_code ignored;
    fs::remove_all(fuzz::Drive().Host("OUT"), ignored);
    fs::create_directory(fuzz::Drive().Host("OUT"));
}

void ReadArchive(const Bytes& bytes)
{
    fuzz::WriteInput("ARC.LSZ", bytes.data(), bytes.size());
    ResetOutputFolder();
    HANDLE archive =
        CreateFileA(fuzz::Drive().Win("ARC.LSZ").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FUZZ_CHECK(archive != INVALID_HANDLE_VALUE, "the archive does not open");

    g_table.count = 0;
    DWORD badMember = 0;
    ArchiveProblem problem = ReadArchiveTable(archive, g_table, &badMember);
    if (problem == ARCHIVE_BAD_NAME || problem == ARCHIVE_DUPLICATE_NAME) {
        FUZZ_CHECK(badMember < g_table.count, "the bad member is not in the table");
        const ArchiveMember& bad = g_table.members[badMember];
        FUZZ_CHECK(memchr(bad.name, '\0', sizeof(bad.name)) != nullptr,
                   "a refused name is shown unterminated");
    }
    if (problem != ARCHIVE_OK) {
        CloseHandle(archive);
        return;
    }
    FUZZ_CHECK(g_table.count <= LSZ_MAX_MEMBERS, "more members than the table holds");

    uint64_t dataBytes = 0;
    for (DWORD i = 0; problem == ARCHIVE_OK && i < g_table.count; ++i) {
        const ArchiveMember& member = g_table.members[i];
        FUZZ_CHECK(memchr(member.name, '\0', sizeof(member.name)) != nullptr,
                   "an accepted name is unterminated");
        std::string outPath = fuzz::Drive().Win("OUT") + "\\" + member.name;
        HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        FUZZ_CHECK(out != INVALID_HANDLE_VALUE, "an accepted name cannot be created");
        problem = CopyMemberData(archive, member, out);
        CloseHandle(out);
        dataBytes += member.size;
    }
    if (problem == ARCHIVE_OK)
        problem = CheckArchiveEnd(archive);
    CloseHandle(archive);

    // Accepted names land in the output folder itself, one file each.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fuzz::Drive().Host("OUT"))) {
        FUZZ_CHECK(entry.is_regular_file(), "a member made something other than a file");
        ++files;
    }
    std::vector<std::string> onDrive;
    for (const auto& entry : fs::directory_iterator(fuzz::Drive().Host()))
        onDrive.push_back(entry.path().filename().string());
    FUZZ_CHECK(onDrive.size() == 2, "a member was written outside the output folder");
    if (problem == ARCHIVE_OK) {
        FUZZ_CHECK(files == g_table.count, "two accepted names are one file");
        FUZZ_CHECK(
            LSZ_HEADER_SIZE + (uint64_t)g_table.count * LSZ_ENTRY_SIZE + dataBytes == bytes.size(),
            "a whole archive whose parts do not add up to its size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Drive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes bytes(data, data + size);
    ReadArchive(bytes);
    Bytes repaired = WithChecksumsRepaired(bytes);
    if (repaired != bytes)
        ReadArchive(repaired);
    return 0;
}
