// `lstpack lsz OUT.LSZ FILE...`: packs host files into an LSZ archive.
#ifndef LSTPACK_LSZ_PACK_H
#define LSTPACK_LSZ_PACK_H

// argv[0] is the command's own name ("lsz"), argv[1] the archive to write,
// argv[2] onwards the files to pack, in the order they are stored. A
// member's name is its file's base name upper-cased (ASCII letters), as the
// tool's list files name files. Returns the exit code: 0 on success, 1 when
// a file cannot be read, a name is not a plain file name of at most 63
// characters, two names are one file, there are more than 256 files or the
// archive cannot be written (no archive is left behind then), 2 for a wrong
// command line. Messages go to standard error.
int LszPackCommand(int argc, char** argv);

#endif
