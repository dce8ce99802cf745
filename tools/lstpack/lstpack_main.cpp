// lstpack: packs files for an installation medium.
//   lstpack szdd [--force] FILE... [-o DIR]   SZDD files that LZ32 and EXPAND expand
//   lstpack lsz OUT.LSZ FILE...               LSZ archives for the extractor library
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

#include "lsz_pack.h"
#include "szdd_pack.h"
#include "tool_args.h"
#include "whole_file.h"

namespace {

const toolargs::Command kLstpack(
    "lstpack", "COMMAND [OPTION]... ARG...",
    "Packs files for an installation medium. COMMAND is one of:\n"
    "  szdd   compresses files in the SZDD format that LZ32 and EXPAND expand\n"
    "  lsz    builds an LSZ archive for ZADIVEVU.DLL\n"
    "'lstpack COMMAND --help' tells more of each.");

enum SzddOption { SZDD_OUTPUT, SZDD_FORCE };

const toolargs::Option kSzddOptions[] = {
    {SZDD_OUTPUT, 'o', "output", "DIR", "write the packed files into DIR"},
    {SZDD_FORCE, 0, "force", NULL, "pack a file that is already packed (SZDD) again"},
};

const toolargs::Command kSzdd(
    "lstpack szdd", "[OPTION]... FILE...",
    "Compresses each FILE in the SZDD format (LZ32, EXPAND). The packed file is\n"
    "written next to FILE, or into DIR with -o, under the name COMPRESS /R gives\n"
    "it: the last character of a three-character extension becomes '_' and is\n"
    "kept in the header (SETUP.EXE -> SETUP.EX_); a shorter extension gets '_'\n"
    "appended (A.B -> A.B_); a name without an extension gets \"._\"\n"
    "(MAKEFILE -> MAKEFILE._). A file already packed (SZDD) is refused unless\n"
    "--force is given.",
    kSzddOptions);

struct Input {
    FILE* file;
    int error;  // errno of a failed read
    // The first bytes, read ahead to look for a signature (a pipe cannot be
    // read twice), handed out before the rest of the file.
    uint8_t head[SZDD_SIGNATURE_SIZE];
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
    if (!force && ReadSzddHeader(in.head, in.headSize).signature) {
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
    uint8_t header[SZDD_HEADER_SIZE];
    WriteSzddHeader(missing, 0, header);
    uint64_t length = 0;
    SzddPackResult result = SzddPackResult::WriteFailed;
    if (WriteOutput(&out, header, sizeof(header)))
        result = SzddPackData(ReadInput, &in, WriteOutput, &out, &length);
    if (result == SzddPackResult::Ok) {
        WriteSzddHeader(missing, (uint32_t)length, header);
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
    toolargs::Scanner args(kSzdd, argc, argv);
    for (toolargs::Next next; (next = args.Read()) != toolargs::ARG_END;) {
        if (next == toolargs::ARG_EXIT)
            return args.ExitCode();
        if (next == toolargs::ARG_OPERAND)
            files.push_back(args.Value());
        else if (args.Id() == SZDD_OUTPUT)
            outDir = args.Value();
        else if (args.Id() == SZDD_FORCE)
            force = true;
    }
    if (files.empty())
        return args.Refuse("no file to pack");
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
    // The options before the command are lstpack's own (--help, --version).
    toolargs::Scanner args(kLstpack, argc, argv);
    toolargs::Next next = args.Read();
    if (next == toolargs::ARG_EXIT)
        return args.ExitCode();
    if (next != toolargs::ARG_OPERAND)
        return args.Refuse("no command given");
    // The command reads the words after it; its name is its argv[0].
    int first = args.Index();
    if (strcmp(args.Value(), "szdd") == 0)
        return PackSzdd(argc - first, argv + first);
    if (strcmp(args.Value(), "lsz") == 0)
        return LszPackCommand(argc - first, argv + first);
    std::string why = std::string("unknown command '") + args.Value() + "'";
    return args.Refuse(why.c_str());
}
