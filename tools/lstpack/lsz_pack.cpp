#include "lsz_pack.h"

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lsz_writer.h"

namespace {

// The base name after the last / or \, ASCII letters upper-cased.
std::string MemberNameOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return name;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::vector<unsigned char>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
    out.close();
    return !out.fail();
}

}  // namespace

int LszPackCommand(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: lstpack lsz OUT.LSZ FILE...\n");
        return 2;
    }
    std::string outPath = argv[1];
    std::vector<LszMember> members;
    for (int i = 2; i < argc; ++i) {
        LszMember member;
        member.name = MemberNameOf(argv[i]);
        if (!ReadWholeFile(argv[i], member.data)) {
            fprintf(stderr, "lstpack lsz: cannot read %s\n", argv[i]);
            return 1;
        }
        members.push_back(std::move(member));
    }

    std::vector<unsigned char> image;
    std::string error;
    if (!BuildLszImage(members, image, error)) {
        fprintf(stderr, "lstpack lsz: %s\n", error.c_str());
        return 1;
    }
    if (!WriteWholeFile(outPath, image)) {
        fprintf(stderr, "lstpack lsz: cannot write %s\n", outPath.c_str());
        remove(outPath.c_str());
        return 1;
    }
    return 0;
}
