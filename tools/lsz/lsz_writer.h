// Builds LSZ archives: the header and member table from the members' names,
// sizes and checksums (for the packer, which streams the data after it), and
// whole images in memory for the tests that need good archives to start from.
#ifndef LSTINST_LSZ_WRITER_H
#define LSTINST_LSZ_WRITER_H

#include <stdint.h>

#include <string>
#include <vector>

struct LszMember {
    std::string name;
    std::vector<unsigned char> data;
};

// What the member table says of one member.
struct LszMemberInfo {
    std::string name;
    uint64_t size;
    uint32_t crc;  // LszCrc32 of its bytes
};

// The header and member table for `members` in their order, to be followed
// by each member's bytes. Returns false, with a sentence for the user in
// `error`, when a name is not a plain file name, two names are one file,
// there are too many members, or a member or the archive is past 4 GiB.
bool BuildLszHead(const std::vector<LszMemberInfo>& members, std::vector<unsigned char>& head,
                  std::string& error);

// The archive holding `members` in their order. Returns false, with a
// sentence for the user in `error`, when a name is not a plain file name,
// two names are one file, there are too many members, or a member or the
// archive is past 4 GiB.
bool BuildLszImage(const std::vector<LszMember>& members, std::vector<unsigned char>& image,
                   std::string& error);

#endif
