// Reading an LSZ archive through Win32 file calls: its member table, then
// each member's bytes in order, every size and checksum checked.
#ifndef ZADIVEVU_ARCHIVE_READER_H
#define ZADIVEVU_ARCHIVE_READER_H

#include "lsz_format.h"
#include "platform/platform.h"

// What went wrong, for the box that reports it.
enum ArchiveProblem {
    ARCHIVE_OK,
    ARCHIVE_CANNOT_OPEN,
    ARCHIVE_NOT_LSZ,
    ARCHIVE_UNKNOWN_VERSION,
    ARCHIVE_TOO_MANY_MEMBERS,
    ARCHIVE_TABLE_CUT_SHORT,
    ARCHIVE_TABLE_CHECKSUM,
    ARCHIVE_BAD_NAME,
    ARCHIVE_DUPLICATE_NAME,
    ARCHIVE_MEMBER_CUT_SHORT,
    ARCHIVE_MEMBER_CHECKSUM,
    ARCHIVE_TRAILING_DATA,
    ARCHIVE_CHANGED,
    ARCHIVE_WRITE_FAILED,
    ARCHIVE_REPLACE_FAILED,
    ARCHIVE_PATH_TOO_LONG,
    ARCHIVE_OVERWRITES_ITSELF,
    ARCHIVE_BAD_CALL
};

struct ArchiveMember {
    CHAR name[LSZ_NAME_FIELD_SIZE];  // NUL-terminated once the table is read
    DWORD size;
    DWORD crc;
};

struct ArchiveTable {
    DWORD version;
    DWORD count;
    DWORD tableCrc;
    ArchiveMember members[LSZ_MAX_MEMBERS];
};

// Reads and checks the header and member table from `archive`, positioned at
// the start. On a problem with one member, *badMember is its index.
ArchiveProblem ReadArchiveTable(HANDLE archive, ArchiveTable& table, DWORD* badMember);

// Reads the next member's bytes from `archive` and checks its CRC-32,
// writing them to `out` unless it is INVALID_HANDLE_VALUE.
ArchiveProblem CopyMemberData(HANDLE archive, const ArchiveMember& member, HANDLE out);

// ARCHIVE_OK when `archive` is at its end, else ARCHIVE_TRAILING_DATA.
ArchiveProblem CheckArchiveEnd(HANDLE archive);

#endif
