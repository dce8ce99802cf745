// An archive entry's source read with the project's own LSZ reader (the one
// the sample extractor reads with): its members, or why it is damaged.
#ifndef LSTCHECK_ARCHIVE_MEMBERS_H
#define LSTCHECK_ARCHIVE_MEMBERS_H

#include <string>
#include <vector>

#include "platform/platform.h"

struct ArchiveMemberInfo {
    std::string name;
    DWORD size;
};

#define ARCHIVE_READ_LSZ 0      // an LSZ archive, every member read and checked
#define ARCHIVE_READ_DAMAGED 1  // an LSZ archive the reader refuses; `reason` says why
#define ARCHIVE_READ_OTHER 2    // not in the LSZ format: the extractor's to judge

int ReadArchiveMembers(const std::string& path, std::vector<ArchiveMemberInfo>& members,
                       std::string& reason);

#endif
