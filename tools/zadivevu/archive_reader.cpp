/*
 * Reads an archive front to back through one open handle, whose file position carries the state
 * from step to step. ReadArchiveTable leaves it at the first member's bytes, each successful
 * CopyMemberData call moves it past one member, and CheckArchiveEnd then expects nothing more. The
 * calls must therefore follow table order without skipping a member. The handle is opened and
 * closed by the caller.
 */
#include "archive_reader.h"

#include "lsz_crc32.h"
#include "lsz_name.h"

namespace {

// Reads until `size` bytes are in or the file ends; true only for all of them.
bool ReadExactly(HANDLE file, void* buffer, DWORD size)
{
    BYTE* p = static_cast<BYTE*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        // ReadFile may deliver fewer bytes than asked, so the loop goes on from there; success
        // with 0 bytes means the end of the file.
        if (!ReadFile(file, p, size, &got, NULL) || got == 0)
            return false;
        p += got;
        size -= got;
    }
    return true;
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD size)
{
    const BYTE* p = static_cast<const BYTE*>(buffer);
    while (size > 0) {
        DWORD put = 0;
        if (!WriteFile(file, p, size, &put, NULL) || put == 0)
            return false;
        p += put;
        size -= put;
    }
    return true;
}

ArchiveProblem CheckEntries(ArchiveTable& table, DWORD* badMember)
{
    // The index is stored before the checks, so an early return already points at the culprit; for
    // a duplicate that is the later of the two entries.
    for (DWORD i = 0; i < table.count; ++i) {
        *badMember = i;
        ArchiveMember& member = table.members[i];
        if (LszNameLength(member.name, sizeof(member.name)) < 0) {
            member.name[sizeof(member.name) - 1] = '\0';  // shown cut, never run past
            return ARCHIVE_BAD_NAME;
        }
        if (!LszIsPlainName(member.name))
            return ARCHIVE_BAD_NAME;
        for (DWORD j = 0; j < i; ++j)
            if (LszSameName(table.members[j].name, member.name))
                return ARCHIVE_DUPLICATE_NAME;
    }
    return ARCHIVE_OK;
}

}  // namespace

ArchiveProblem ReadArchiveTable(HANDLE archive, ArchiveTable& table, DWORD* badMember)
{
    *badMember = 0;
    BYTE header[LSZ_HEADER_SIZE];
    if (!ReadExactly(archive, header, sizeof(header)) || header[0] != LSZ_MAGIC_0 ||
        header[1] != LSZ_MAGIC_1 || header[2] != LSZ_MAGIC_2 || header[3] != LSZ_MAGIC_3)
        return ARCHIVE_NOT_LSZ;
    table.version = LszGet16(header + 4);
    table.count = LszGet16(header + 6);
    table.tableCrc = LszGet32(header + 8);
    if (table.version != LSZ_VERSION)
        return ARCHIVE_UNKNOWN_VERSION;
    // Must come before the loop: the count is taken from the file, and members has room for
    // LSZ_MAX_MEMBERS entries.
    if (table.count > LSZ_MAX_MEMBERS)
        return ARCHIVE_TOO_MANY_MEMBERS;

    DWORD crc = 0;
    for (DWORD i = 0; i < table.count; ++i) {
        BYTE entry[LSZ_ENTRY_SIZE];
        if (!ReadExactly(archive, entry, sizeof(entry)))
            return ARCHIVE_TABLE_CUT_SHORT;
        crc = LszCrc32(crc, entry, sizeof(entry));
        ArchiveMember& member = table.members[i];
        for (int k = 0; k < LSZ_NAME_FIELD_SIZE; ++k)
            member.name[k] = (CHAR)entry[k];
        member.size = LszGet32(entry + LSZ_NAME_FIELD_SIZE);
        member.crc = LszGet32(entry + LSZ_NAME_FIELD_SIZE + 4);
    }
    if (crc != table.tableCrc)
        return ARCHIVE_TABLE_CHECKSUM;
    return CheckEntries(table, badMember);
}

// Bytes reach `out` before the checksum is known, so after a failure the caller has to discard
// what was written.
ArchiveProblem CopyMemberData(HANDLE archive, const ArchiveMember& member, HANDLE out)
{
    BYTE buffer[16384];
    DWORD left = member.size;
    DWORD crc = 0;
    while (left > 0) {
        // A member of 40000 bytes passes through as 16384, 16384 and 7232.
        DWORD chunk = left < sizeof(buffer) ? left : (DWORD)sizeof(buffer);
        if (!ReadExactly(archive, buffer, chunk))
            return ARCHIVE_MEMBER_CUT_SHORT;
        crc = LszCrc32(crc, buffer, chunk);
        if (out != INVALID_HANDLE_VALUE && !WriteExactly(out, buffer, chunk))
            return ARCHIVE_WRITE_FAILED;
        left -= chunk;
    }
    return crc == member.crc ? ARCHIVE_OK : ARCHIVE_MEMBER_CHECKSUM;
}

ArchiveProblem CheckArchiveEnd(HANDLE archive)
{
    BYTE extra;
    DWORD got = 0;
    // A read that fails also counts as trailing data.
    if (ReadFile(archive, &extra, 1, &got, NULL) && got == 0)
        return ARCHIVE_OK;
    return ARCHIVE_TRAILING_DATA;
}
