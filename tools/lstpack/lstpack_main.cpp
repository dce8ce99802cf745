// lstpack: packs files for an installation medium.
//   lstpack szdd FILE... [-o DIR]   SZDD files that LZ32 and EXPAND expand
//   lstpack lsz ...                 LSZ archives for the extractor library
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "szdd_pack.h"
#include "whole_file.h"
#ifdef LSTPACK_WITH_LSZ
#include "lsz_pack.h"
#endif

namespace {

const char kUsage[] =
    "usage: lstpack szdd [--force] FILE... [-o DIR]\n"
    "       lstpack lsz ARGS...\n"
    "\n"
    "szdd  Compresses each FILE in the SZDD format (LZ32, EXPAND). The packed\n"
    "      file is written next to FILE, or into DIR with -o, under the name\n"
    "      COMPRESS /R gives it: the last character of a three-character\n"
    "      extension becomes '_' and is kept in the header (SETUP.EXE ->\n"
    "      SETUP.EX_); a shorter extension gets '_' appended (A.B -> A.B_);\n"
    "      a name without an extension gets \"._\" (MAKEFILE -> MAKEFILE._).\n"
    "      A file already packed (SZDD) is refused unless --force is given.\n"
    "lsz   Builds an LSZ archive for ZADIVEVU.DLL; `lstpack lsz` alone prints\n"
    "      its own usage.\n";

struct Input {
    FILE* file;
    int error;  // errno of a failed read
    // The first bytes, read ahead to look for a signature (a pipe cannot be
    // read twice), handed out before the rest of the file.
    uint8_t head[kSzddSignatureSize];
    size_t headSize;
    size_t headUsed;
};

long ReadInput(void* context, uint8_t* buffer, size_t size)
{
    auto* in = (Input*)context;
    if (in->headUsed < in->headSize) {
        size_t n = in->headSize - in->headUsed;
        if (n > size)
            n = size;
        memcpy(buffer, in->head + in->headUsed, n);
        in->headUsed += n;
        return (long)n;
    }
    size_t got = fread(buffer, 1, size, in->file);
    if (got == 0 && ferror(in->file)) {
        in->error = errno;
        return -1;
    }
    return (long)got;
}

struct Output {
    FILE* file;
    int error;  // errno of a failed write
};

bool WriteOutput(void* context, const uint8_t* buffer, size_t size)
{
    auto* out = (Output*)context;
    if (fwrite(buffer, 1, size, out->file) == size)
        return true;
    out->error = errno;
    return false;
}

// The input's size when it is a regular file; false for pipes and devices,
// whose length is known only once they are read to the end.
bool RegularFileSize(FILE* file, uint64_t* size)
{
#ifdef _WIN32
    struct _stati64 st;
    if (_fstati64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return false;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#endif
    *size = (uint64_t)st.st_size;
    return true;
}

// Packs `path` into `target`, streaming: the header's length is the count
// of bytes read, written over the header's place once the data is done.
// Prints what failed and returns false.
bool PackFile(const std::string& path, const std::string& target, uint8_t missing, bool force)
{
    Input in = {fopen(path.c_str(), "rb"), 0, {}, 0, 0};
    if (in.file == NULL) {
        fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    in.headSize = fread(in.head, 1, sizeof(in.head), in.file);
    if (in.headSize < sizeof(in.head) && ferror(in.file)) {
        fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(errno));
        fclose(in.file);
        return false;
    }
    if (!force && HasSzddSignature(in.head, in.headSize)) {
        fprintf(stderr, "lstpack: %s is already packed (SZDD); --force packs it again\n",
                path.c_str());
        fclose(in.file);
        return false;
    }
    uint64_t size = 0;
    if (RegularFileSize(in.file, &size) && size > 0xFFFFFFFFu) {
        fprintf(stderr, "lstpack: %s is too large for SZDD (4 GiB at most)\n", path.c_str());
        fclose(in.file);
        return false;
    }
    std::string scratch;
    Output out = {CreateScratchFile(target, &scratch), 0};
    if (out.file == NULL) {
        fprintf(stderr, "lstpack: cannot write %s: %s\n", target.c_str(), strerror(errno));
        fclose(in.file);
        return false;
    }
    uint8_t header[kSzddPackHeaderSize];
    SzddPackHeader(missing, 0, header);
    uint64_t length = 0;
    SzddPackResult result = SzddPackResult::WriteFailed;
    if (WriteOutput(&out, header, sizeof(header)))
        result = SzddPackData(ReadInput, &in, WriteOutput, &out, &length);
    if (result == SzddPackResult::Ok) {
        SzddPackHeader(missing, (uint32_t)length, header);
        if (fseek(out.file, 0, SEEK_SET) != 0) {
            out.error = errno;
            result = SzddPackResult::WriteFailed;
        } else if (!WriteOutput(&out, header, sizeof(header))) {
            result = SzddPackResult::WriteFailed;
        }
    }
    if (!CloseScratchFile(out.file) && result == SzddPackResult::Ok) {
        result = SzddPackResult::WriteFailed;
        out.error = errno;
    }
    fclose(in.file);
    if (result == SzddPackResult::Ok && !ReplaceFile(scratch, target)) {
        result = SzddPackResult::WriteFailed;
        out.error = errno;
    }
    if (result == SzddPackResult::Ok)
        return true;
    remove(scratch.c_str());
    switch (result) {
    case SzddPackResult::ReadFailed:
        fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(in.error));
        break;
    case SzddPackResult::TooLarge:
        fprintf(stderr, "lstpack: %s is too large for SZDD (4 GiB at most)\n", path.c_str());
        break;
    case SzddPackResult::NoMemory:
        fprintf(stderr, "lstpack: out of memory packing %s\n", path.c_str());
        break;
    default:
        fprintf(stderr, "lstpack: cannot write %s: %s\n", target.c_str(), strerror(out.error));
        break;
    }
    return false;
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
    bool force = false;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) {
                fputs(kUsage, stderr);
                return 2;
            }
            outDir = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "lstpack szdd: unknown option %s\n", argv[i]);
            return 2;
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
        size_t start = NameStart(path);
        uint8_t missing;
        std::string packedName = SzddPackedName(path.substr(start), &missing);
        std::string target =
            outDir.empty() ? path.substr(0, start) + packedName : outDir + "/" + packedName;
        if (!PackFile(path, target, missing, force))
            status = 1;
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
