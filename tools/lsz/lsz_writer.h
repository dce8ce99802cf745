// Builds LSZ archive images in memory: for the packer and for the tests that
// need good archives to start from.
#ifndef LSTINST_LSZ_WRITER_H
#define LSTINST_LSZ_WRITER_H

#include <string>
#include <vector>

struct LszMember {
    std::string name;
    std::vector<unsigned char> data;
};

// The archive holding `members` in their order. Returns false, with a
// sentence for the user in `error`, when a name is not a plain file name,
// two names are one file, there are too many members, or a member or the
// archive is past 4 GiB.
bool BuildLszImage(const std::vector<LszMember>& members, std::vector<unsigned char>& image,
                   std::string& error);

#endif
