// lstpack: packs files for an installation medium.
//   lstpack szdd FILE... [-o DIR]   SZDD files that LZ32 and EXPAND expand
//   lstpack lsz ...                 LSZ archives for the extractor library
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "szdd_pack.h"
#ifdef LSTPACK_WITH_LSZ
#include "lsz_pack.h"
#endif

namespace {

const char kUsage[] =
    "usage: lstpack szdd FILE... [-o DIR]\n"
    "       lstpack lsz ARGS...\n"
    "\n"
    "szdd  Compresses each FILE in the SZDD format (LZ32, EXPAND). The packed\n"
    "      file is written next to FILE, or into DIR with -o, under the name\n"
    "      COMPRESS /R gives it: the last character of a three-character\n"
    "      extension becomes '_' and is kept in the header (SETUP.EXE ->\n"
    "      SETUP.EX_); a shorter extension gets '_' appended (A.B -> A.B_);\n"
    "      a name without an extension gets \"._\" (MAKEFILE -> MAKEFILE._).\n"
    "lsz   Builds an LSZ archive for ZADIVEVU.DLL; `lstpack lsz` alone prints\n"
    "      its own usage.\n";

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL)
        return false;
    uint8_t block[1 << 16];
    size_t got;
    while ((got = fread(block, 1, sizeof(block), file)) > 0)
        data.insert(data.end(), block, block + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = (fclose(file) == 0) && ok;
    return ok;
}

size_t NameStart(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

int PackSzdd(int argc, char** argv)
{
    std::vector<std::string> files;
    std::string outDir;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) {
                fputs(kUsage, stderr);
                return 2;
            }
            outDir = argv[++i];
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    for (const std::string& path : files) {
        std::vector<uint8_t> data;
        if (!ReadWholeFile(path, data)) {
            fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(errno));
            status = 1;
            continue;
        }
        if (data.size() > 0xFFFFFFFFu) {
            fprintf(stderr, "lstpack: %s is too large for SZDD (4 GiB at most)\n", path.c_str());
            status = 1;
            continue;
        }
        size_t start = NameStart(path);
        uint8_t missing;
        std::string packedName = SzddPackedName(path.substr(start), &missing);
        std::string target =
            outDir.empty() ? path.substr(0, start) + packedName : outDir + "/" + packedName;
        if (!WriteWholeFile(target, SzddCompress(data.data(), data.size(), missing))) {
            fprintf(stderr, "lstpack: cannot write %s: %s\n", target.c_str(), strerror(errno));
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "szdd") == 0)
        return PackSzdd(argc - 2, argv + 2);
    if (argc >= 2 && strcmp(argv[1], "lsz") == 0) {
#ifdef LSTPACK_WITH_LSZ
        return LszPackCommand(argc - 1, argv + 1);  // argv[0] is "lsz"
#else
        fputs("lstpack: this build has no LSZ packer\n", stderr);
        return 2;
#endif
    }
    fputs(kUsage, argc >= 2 && strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return argc >= 2 && strcmp(argv[1], "--help") == 0 ? 0 : 2;
}
