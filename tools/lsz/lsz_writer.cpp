#include "lsz_writer.h"

#include <stdint.h>

#include "lsz_crc32.h"
#include "lsz_format.h"
#include "lsz_name.h"

namespace {

bool CheckMembers(const std::vector<LszMember>& members, std::string& error)
{
    if (members.size() > LSZ_MAX_MEMBERS) {
        error = "an archive holds at most " + std::to_string(LSZ_MAX_MEMBERS) + " members";
        return false;
    }
    uint64_t total = LSZ_HEADER_SIZE + (uint64_t)members.size() * LSZ_ENTRY_SIZE;
    for (size_t i = 0; i < members.size(); ++i) {
        const LszMember& member = members[i];
        if (member.name.find('\0') != std::string::npos || !LszIsPlainName(member.name.c_str())) {
            error = "\"" + member.name + "\" is not a plain file name of at most " +
                    std::to_string(LSZ_MAX_NAME_LENGTH) + " characters";
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (LszSameName(members[j].name.c_str(), member.name.c_str())) {
                error = "\"" + members[j].name + "\" and \"" + member.name + "\" name one file";
                return false;
            }
        }
        total += member.data.size();
        if (member.data.size() > UINT32_MAX || total > UINT32_MAX) {
            error = "the archive would be larger than 4 GiB";
            return false;
        }
    }
    return true;
}

}  // namespace

bool BuildLszImage(const std::vector<LszMember>& members, std::vector<unsigned char>& image,
                   std::string& error)
{
    if (!CheckMembers(members, error))
        return false;

    size_t tableSize = members.size() * LSZ_ENTRY_SIZE;
    image.assign(LSZ_HEADER_SIZE + tableSize, 0);
    unsigned char* header = image.data();
    header[0] = LSZ_MAGIC_0;
    header[1] = LSZ_MAGIC_1;
    header[2] = LSZ_MAGIC_2;
    header[3] = LSZ_MAGIC_3;
    LszPut16(header + 4, LSZ_VERSION);
    LszPut16(header + 6, (uint32_t)members.size());

    unsigned char* table = image.data() + LSZ_HEADER_SIZE;
    for (size_t i = 0; i < members.size(); ++i) {
        unsigned char* entry = table + i * LSZ_ENTRY_SIZE;
        const LszMember& member = members[i];
        member.name.copy(reinterpret_cast<char*>(entry), LSZ_MAX_NAME_LENGTH);
        LszPut32(entry + LSZ_NAME_FIELD_SIZE, (uint32_t)member.data.size());
        LszPut32(entry + LSZ_NAME_FIELD_SIZE + 4,
                 LszCrc32(0, member.data.data(), member.data.size()));
    }
    LszPut32(header + 8, LszCrc32(0, table, tableSize));

    for (const LszMember& member : members)
        image.insert(image.end(), member.data.begin(), member.data.end());
    return true;
}
