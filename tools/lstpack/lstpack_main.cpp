// lstpack: packs files for an installation medium.
//   lstpack szdd [--force] FILE... [-o DIR]   SZDD files that LZ32 and EXPAND expand
//   lstpack lsz OUT.LSZ FILE...               LSZ archives for the extractor library
//   lstpack medium SRC_DIR -o OUT_DIR ...     a medium or a disk set (native build)
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "lsz_pack.h"
#include "szdd_file.h"
#include "szdd_pack.h"
#include "tool_args.h"
#ifdef LSTPACK_WITH_MEDIUM
#include "medium_command.h"
#endif

namespace {

// The medium line depends on the same macro as its branch in main, so a build without that command
// neither lists it nor accepts it.
const toolargs::Command kLstpack(
    "lstpack", "COMMAND [OPTION]... ARG...",
    "Packs files for an installation medium. COMMAND is one of:\n"
    "  szdd    compresses files in the SZDD format that LZ32 and EXPAND expand\n"
    "  lsz     builds an LSZ archive for ZADIVEVU.DLL\n"
#ifdef LSTPACK_WITH_MEDIUM
    "  medium  builds an installation medium, or a set of disks, from a folder\n"
#endif
    "'lstpack COMMAND --help' tells more of each.");

// The scanner hands these back through Id(), which is how PackSzdd tells one option from another.
enum SzddOption { SZDD_OUTPUT, SZDD_FORCE };

// A short letter of 0 leaves an option with its long form only, and a NULL argument name makes it
// a plain switch.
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

// Index of the base name: 4 for "DIR/SETUP.EXE", and 0 for a path without a separator, so that
// substr(0, start) is the folder with its separator, or empty.
size_t NameStart(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Reads the whole command line before packing anything, so -o and --force apply to each FILE
// wherever they stand, and a refused command line leaves no output behind. Of several -o the last
// one counts.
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
    // One failure does not stop the rest: the remaining files are still packed, and the exit code
    // is 1 at the end.
    int status = 0;
    for (const std::string& path : files) {
        size_t start = NameStart(path);
        uint8_t missing;
        // `missing` is filled here and passed on to PackSzddFile, which needs the character that
        // the packed name lost.
        std::string packedName = SzddPackedName(path.substr(start), &missing);
        // "DIR/SETUP.EXE" goes to "DIR/SETUP.EX_", or to "OUT/SETUP.EX_" with -o OUT.
        std::string target =
            outDir.empty() ? path.substr(0, start) + packedName : outDir + "/" + packedName;
        if (!PackSzddFile(path, target, missing, force))
            status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // The options before the command are lstpack's own (--help, --version).
    toolargs::Scanner args(kLstpack, argc, argv);
    // Read only once: what follows the command belongs to that command's own scanner and would be
    // judged here by the wrong option table.
    toolargs::Next next = args.Read();
    if (next == toolargs::ARG_EXIT)
        return args.ExitCode();
    if (next != toolargs::ARG_OPERAND)
        return args.Refuse("no command given");
    // The command reads the words after it; its name is its argv[0].
    int first = args.Index();
    // For "lstpack szdd -o OUT A.EXE" `first` is 1, so PackSzdd gets four words, starting with
    // "szdd".
    if (strcmp(args.Value(), "szdd") == 0)
        return PackSzdd(argc - first, argv + first);
    if (strcmp(args.Value(), "lsz") == 0)
        return LszPackCommand(argc - first, argv + first);
#ifdef LSTPACK_WITH_MEDIUM
    if (strcmp(args.Value(), "medium") == 0)
        return MediumCommand(argc - first, argv + first);
#endif
    std::string why = std::string("unknown command '") + args.Value() + "'";
    return args.Refuse(why.c_str());
}
