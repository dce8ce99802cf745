/*
 * Builds an LSZ archive in two passes over its source files. The first pass only measures each
 * member's size and checksum, because the head with the member table stands before the data. The
 * second pass copies the data behind that head and measures again, which catches a file that
 * changed in between. Output goes to a scratch file that takes the target's place at the very end,
 * so a failure on the way leaves the old target alone. Failures travel up as one sentence in
 * `error`.
 */
#include "lsz_pack.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include "lsz_crc32.h"
#include "lsz_writer.h"
#include "tool_args.h"
#include "whole_file.h"
#include "winrules/win_names.h"

namespace {

// 64 KiB; memory use stays at one block however large a member is. A member of 150000 bytes is
// read as 65536, 65536 and 18928.
constexpr size_t kBlock = size_t(1) << 16;

const toolargs::Command kLsz(
    "lstpack lsz", "[OPTION]... OUT.LSZ FILE...",
    "Builds the LSZ archive OUT.LSZ for ZADIVEVU.DLL from the FILEs, in their\n"
    "order, streaming them; OUT.LSZ is replaced whole or not at all. A member's\n"
    "name is its file's base name, upper-cased (ASCII).");

// `error` is an errno value. Callers must build the sentence before another call can change errno.
std::string Failure(const std::string& path, const char* what, int error)
{
    return "cannot " + std::string(what) + " " + path + ": " + strerror(error);
}

// Opens a member's file, refusing what is not a regular file with a sentence.
FILE* OpenMember(const std::string& path, std::string& error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = Failure(path, "read", errno);
        return NULL;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + " is a folder; name the files in it";
        return NULL;
    }
    // Tested before fopen, since opening a pipe could wait for a writer, and a pipe or device
    // could not be read twice alike.
    if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return NULL;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL)
        error = Failure(path, "read", errno);
    return file;
}

// The two failures are kept apart because they are reported differently: a read failure has its
// sentence already, while a write failure still has to be worded from errno.
enum class Stream { Ok, ReadFailed, WriteFailed };

// Reads a member a block at a time, its size and checksum, and hands each
// block to `out` when there is one. ReadFailed comes with a sentence in
// `error`, WriteFailed with errno set.
Stream StreamMember(const std::string& path, unsigned char* block, FILE* out, uint64_t* size,
                    uint32_t* crc, std::string& error)
{
    FILE* in = OpenMember(path, error);
    if (in == NULL)
        return Stream::ReadFailed;
    *size = 0;
    *crc = 0;
    Stream result = Stream::Ok;
    for (;;) {
        size_t got = fread(block, 1, kBlock, in);
        // A short block is not the end; only a count of 0 is, and ferror then tells a read error
        // from the end of the file.
        if (got == 0) {
            if (ferror(in)) {
                error = Failure(path, "read", errno);
                result = Stream::ReadFailed;
            }
            break;
        }
        *size += got;
        *crc = LszCrc32(*crc, block, got);
        if (out != NULL && fwrite(block, 1, got, out) != got) {
            result = Stream::WriteFailed;
            break;
        }
    }
    // fclose may change errno, which the caller still needs after WriteFailed.
    int kept = errno;
    fclose(in);
    errno = kept;
    return result;
}

// Writes the head and then every member's data into `out`, which it
// closes; true once all of it is on disk.
bool WriteMembers(const std::vector<LszSource>& sources, const std::vector<LszMemberInfo>& members,
                  const std::vector<unsigned char>& head, unsigned char* block, FILE* out,
                  const std::string& target, std::string& error)
{
    Stream result =
        fwrite(head.data(), 1, head.size(), out) == head.size() ? Stream::Ok : Stream::WriteFailed;
    for (size_t i = 0; result == Stream::Ok && i < sources.size(); ++i) {
        LszMemberInfo again{sources[i].name, 0, 0};
        result = StreamMember(sources[i].path, block, out, &again.size, &again.crc, error);
        // The head already written holds the figures of the first pass, so data that no longer
        // matches them would make a corrupt archive.
        if (result == Stream::Ok &&
            (again.size != members[i].size || again.crc != members[i].crc)) {
            error = sources[i].path + " changed while it was packed";
            result = Stream::ReadFailed;
        }
    }
    if (result != Stream::Ok) {
        int kept = errno;
        fclose(out);
        errno = kept;
    } else if (!CloseScratchFile(out)) {
        result = Stream::WriteFailed;
    }
    // Worded here for a failed head, member or close alike, and naming the target rather than the
    // scratch file.
    if (result == Stream::WriteFailed)
        error = Failure(target, "write", errno);
    return result == Stream::Ok;
}

}  // namespace

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
// taken. "docs/readme.txt" gives "README.TXT".
std::string LszMemberName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name)
        c = UpperAscii(c);
    return name;
}

bool WriteLszArchive(const std::vector<LszSource>& sources, const std::string& target,
                     std::string& error)
{
    std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    std::vector<LszMemberInfo> members;
    // First pass: with NULL for `out` the data is read and measured but not written. The scratch
    // file is created only after all sources were readable and the head could be built.
    for (const LszSource& source : sources) {
        LszMemberInfo member{source.name, 0, 0};
        if (StreamMember(source.path, block.get(), NULL, &member.size, &member.crc, error) !=
            Stream::Ok)
            return false;
        members.push_back(member);
    }
    std::vector<unsigned char> head;
    if (!BuildLszHead(members, head, error))
        return false;

    std::string scratch;
    FILE* out = CreateScratchFile(target, &scratch);
    if (out == NULL) {
        error = Failure(target, "write", errno);
        return false;
    }
    if (!WriteMembers(sources, members, head, block.get(), out, target, error)) {
        remove(scratch.c_str());
        return false;
    }
    if (!ReplaceFile(scratch, target)) {
        // The sentence is made before remove(), which could overwrite errno.
        error = Failure(target, "write", errno);
        remove(scratch.c_str());
        return false;
    }
    return true;
}

int LszPackCommand(int argc, char** argv)
{
    std::vector<std::string> operands;
    toolargs::Scanner args(kLsz, argc, argv);
    for (toolargs::Next next; (next = args.Read()) != toolargs::ARG_END;) {
        if (next == toolargs::ARG_EXIT)
            return args.ExitCode();
        // kLsz has no option table, so what is neither the end nor an exit is an operand.
        operands.push_back(args.Value());
    }
    if (operands.empty())
        return args.Refuse("no archive named");
    std::vector<LszSource> sources;
    // Operand 0 is the archive itself. Given alone, it leaves `sources` empty and an archive
    // without members is asked for.
    for (size_t i = 1; i < operands.size(); ++i)
        sources.push_back(LszSource{operands[i], LszMemberName(operands[i])});
    std::string error;
    if (!WriteLszArchive(sources, operands[0], error)) {
        fprintf(stderr, "lstpack lsz: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
