/*
 * Recognises an LSZ archive by its first four bytes, then reads its table, each member's data and
 * the archive's end, stopping at the first problem. On success the members' names and sizes are
 * appended to the caller's list; on a problem the list is left alone and the reason is filled in.
 * A file that cannot be opened is reported as not LSZ.
 */
#include "archive_members.h"

#include "archive_reader.h"
#include "extract_failure.h"

namespace {

HANDLE OpenArchive(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

bool HasLszMagic(const std::string& path)
{
    HANDLE file = OpenArchive(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BYTE magic[4];
    DWORD got = 0;
    // The length check keeps a file shorter than four bytes from being judged by unset bytes of
    // the buffer.
    bool lsz = ReadFile(file, magic, sizeof(magic), &got, NULL) && got == sizeof(magic) &&
               magic[0] == LSZ_MAGIC_0 && magic[1] == LSZ_MAGIC_1 && magic[2] == LSZ_MAGIC_2 &&
               magic[3] == LSZ_MAGIC_3;
    CloseHandle(file);
    return lsz;
}

// The archive's members in table order, each one's data read and checked.
ArchiveProblem ReadMembers(HANDLE file, ArchiveTable& table, DWORD* badMember)
{
    ArchiveProblem problem = ReadArchiveTable(file, table, badMember);
    // The index is stored before each copy, so a failure in member 2 leaves 2 there although i has
    // moved on to 3.
    for (DWORD i = 0; problem == ARCHIVE_OK && i < table.count; ++i) {
        *badMember = i;
        problem = CopyMemberData(file, table.members[i], INVALID_HANDLE_VALUE);
    }
    return problem == ARCHIVE_OK ? CheckArchiveEnd(file) : problem;
}

}  // namespace

int ReadArchiveMembers(const std::string& path, std::vector<ArchiveMemberInfo>& members,
                       std::string& reason)
{
    HANDLE file = HasLszMagic(path) ? OpenArchive(path) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return ARCHIVE_READ_OTHER;
    // Being static, the table is shared by all calls and keeps the last archive's contents, so the
    // count is reset and calls must not overlap.
    static ArchiveTable table;  // 18 KiB: kept off the stack
    table.count = 0;
    DWORD badMember = 0;
    ArchiveProblem problem = ReadMembers(file, table, &badMember);
    CloseHandle(file);
    if (problem != ARCHIVE_OK) {
        FailureSubject subject = {path.c_str(), NULL, NULL};
        // If the table fails while its count is still 0, index 0 names no entry, and the subject
        // goes without a member name.
        if (ProblemNamesMember(problem) && badMember < table.count)
            subject.memberName = table.members[badMember].name;
        CHAR text[1024];
        FormatExtractFailure(text, sizeof(text), problem, subject);
        reason = text;
        return ARCHIVE_READ_DAMAGED;
    }
    for (DWORD i = 0; i < table.count; ++i)
        members.push_back(ArchiveMemberInfo{table.members[i].name, table.members[i].size});
    return ARCHIVE_READ_LSZ;
}
