/*
 * Checks a list of members, then lays out the header and member table, and for a whole image the
 * data after them. BuildLszImage derives each member's size and checksum and goes through
 * BuildLszHead, so both ways of building an archive obey the same checks. Nothing is written to
 * the output until CheckMembers has accepted the list.
 */
#include "lsz_writer.h"

#include "lsz_crc32.h"
#include "lsz_format.h"
#include "lsz_name.h"

namespace {

bool CheckMembers(const std::vector<LszMemberInfo>& members, std::string& error)
{
    if (members.size() > LSZ_MAX_MEMBERS) {
        error = "an archive holds at most " + std::to_string(LSZ_MAX_MEMBERS) + " members";
        return false;
    }
    // The sum starts with what precedes the data: two members give 12 + 2 * 72 = 156 bytes.
    uint64_t total = LSZ_HEADER_SIZE + (uint64_t)members.size() * LSZ_ENTRY_SIZE;
    for (size_t i = 0; i < members.size(); ++i) {
        const LszMemberInfo& member = members[i];
        // A NUL inside the std::string would hide the rest of the name from the C-string checks.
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
        total += member.size;
        // Testing after each member keeps the 64-bit sum from wrapping unnoticed: the sum so far
        // fits 32 bits, and a size large enough to wrap it fails the first test.
        if (member.size > UINT32_MAX || total > UINT32_MAX) {
            error = "the archive would be larger than 4 GiB";
            return false;
        }
    }
    return true;
}

}  // namespace

bool BuildLszHead(const std::vector<LszMemberInfo>& members, std::vector<unsigned char>& head,
                  std::string& error)
{
    if (!CheckMembers(members, error))
        return false;

    size_t tableSize = members.size() * LSZ_ENTRY_SIZE;
    // The zero fill supplies the NUL and the padding of every name field, as copy() below adds no
    // terminator.
    head.assign(LSZ_HEADER_SIZE + tableSize, 0);
    unsigned char* header = head.data();
    header[0] = LSZ_MAGIC_0;
    header[1] = LSZ_MAGIC_1;
    header[2] = LSZ_MAGIC_2;
    header[3] = LSZ_MAGIC_3;
    LszPut16(header + 4, LSZ_VERSION);
    LszPut16(header + 6, (uint32_t)members.size());

    unsigned char* table = head.data() + LSZ_HEADER_SIZE;
    for (size_t i = 0; i < members.size(); ++i) {
        unsigned char* entry = table + i * LSZ_ENTRY_SIZE;
        members[i].name.copy(reinterpret_cast<char*>(entry), LSZ_MAX_NAME_LENGTH);
        LszPut32(entry + LSZ_NAME_FIELD_SIZE, (uint32_t)members[i].size);
        LszPut32(entry + LSZ_NAME_FIELD_SIZE + 4, members[i].crc);
    }
    // The checksum covers the finished table, so it has to come after the loop.
    LszPut32(header + 8, LszCrc32(0, table, tableSize));
    return true;
}

bool BuildLszImage(const std::vector<LszMember>& members, std::vector<unsigned char>& image,
                   std::string& error)
{
    std::vector<LszMemberInfo> infos;
    for (const LszMember& member : members)
        infos.push_back(LszMemberInfo{member.name, member.data.size(),
                                      LszCrc32(0, member.data.data(), member.data.size())});
    if (!BuildLszHead(infos, image, error))
        return false;
    // The table stores no offsets, so the data must follow in the same order as the entries.
    for (const LszMember& member : members)
        image.insert(image.end(), member.data.begin(), member.data.end());
    return true;
}
