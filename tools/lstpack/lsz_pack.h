// `lstpack lsz OUT.LSZ FILE...`: packs host files into an LSZ archive.
#ifndef LSTPACK_LSZ_PACK_H
#define LSTPACK_LSZ_PACK_H

#include <string>
#include <vector>

// One file to store: its host path and its member name.
struct LszSource {
    std::string path;
    std::string name;
};

// A member's name for a host path: its base name upper-cased (ASCII
// letters), as the tool's list files name files.
std::string LszMemberName(const std::string& path);

// Writes the archive of `sources`, in their order, to `target`, whole or not
// at all: the members are read twice (for the table's sizes and checksums,
// then for the data), a block at a time, into a scratch file that replaces
// `target` once complete. Returns false with a sentence in `error` when a
// source is a folder, not a regular file or unreadable, changed between the
// two reads, a name is refused by the format, or the archive cannot be
// written; `target` is then as it was.
bool WriteLszArchive(const std::vector<LszSource>& sources, const std::string& target,
                     std::string& error);

// argv[0] is the command's own name ("lsz"), argv[1] the archive to write,
// argv[2] onwards the files to pack. Returns the exit code: 0 on success, 1
// when WriteLszArchive fails, 2 for a wrong command line. Messages go to
// standard error.
int LszPackCommand(int argc, char** argv);

#endif
