/*
 * Turns the command line into a MediumOptions. The scanner walks the arguments by the option
 * table, TakeValue stores each option, and operands become the source folder. Rules that involve
 * several options are tested after the last argument, because options may come in any order. Both
 * the parser and the later refusal use the same command description, so their messages look alike.
 */
#include "medium_options.h"

#include "tool_args.h"

namespace {

// These ids tie the table's rows to the cases in TakeValue; a new option needs an id, a row and a
// case.
enum MediumOption {
    OPT_OUTPUT,
    OPT_PLAIN,
    OPT_LSZ,
    OPT_MFCDLL,
    OPT_TITLE,
    OPT_TOOL,
    OPT_EXTRACTOR,
    OPT_DISK_SIZE,
    OPT_IMAGES,
    OPT_FORCE
};

const toolargs::Option kMediumOptions[] = {
    {OPT_OUTPUT, 'o', "output", "OUT_DIR", "the folder to write the medium to (required)"},
    {OPT_PLAIN, 0, "plain", "GLOB", "store the files GLOB matches as they are, not compressed"},
    {OPT_LSZ, 0, "lsz", "NAME.LSZ=GLOB", "pack the files GLOB matches into the archive NAME.LSZ"},
    {OPT_MFCDLL, 0, "mfcdll", "GLOB", "list the files GLOB matches under [MFCDLL]"},
    {OPT_TITLE, 0, "title", "TEXT", "Title= of SETUP.LST (default: SRC_DIR's name)"},
    {OPT_TOOL, 0, "tool", "win32|native",
     "the Windows LSTINST.EXE (default), or the native lstinst, stripped"},
    {OPT_EXTRACTOR, 0, "extractor", "FILE", "the ZADIVEVU.DLL to copy (default: the tool's)"},
    {OPT_DISK_SIZE, 0, "disk-size", "SIZE",
     "lay the medium out as disks DISK1, DISK2...: 1.44M, 1.2M, 720K, 2.88M or bytes"},
    {OPT_IMAGES, 0, "images", NULL, "also write the floppy images DISKn.IMG (mtools)"},
    {OPT_FORCE, 0, "force", NULL, "replace an OUT_DIR that is not empty"},
};

const toolargs::Command kMedium(
    "lstpack medium", "SRC_DIR -o OUT_DIR [OPTION]...",
    "Builds an installation medium in OUT_DIR from every file of SRC_DIR: the\n"
    "files compressed under the names COMPRESS /R gives, LSZ archives, [MFCDLL]\n"
    "entries, MFC30.DLL and MSVCRT20.DLL as the run-time DLLs, SETUP.LST, the\n"
    "tool and ZADIVEVU.DLL when there is an archive; then checks it as lstcheck\n"
    "does. A GLOB matches paths below SRC_DIR (help/*.TXT), ignoring letter case.",
    kMediumOptions,
    "The tool's programs are found in $LSTPACK_WIN32_DIR, else in\n"
    "../share/lstinst/win32 beside lstpack, else in ../../win32/bin (a build\n"
    "tree); the native ones in $LSTPACK_NATIVE_DIR, else beside lstpack, else in\n"
    "../lib/lstinst beside it.");

// Stores one option. Only --lsz and --tool check their text here; a disk size is kept as given and
// parsed later. The glob options add to their lists, while a repeated single-value option replaces
// the earlier value.
bool TakeValue(int id, const std::string& value, MediumOptions& options, std::string& error)
{
    switch (id) {
    case OPT_OUTPUT: options.outDir = value; break;
    case OPT_PLAIN: options.plain.push_back(value); break;
    case OPT_MFCDLL: options.mfcdll.push_back(value); break;
    case OPT_LSZ: {
        // The first '=' splits the text, so the glob may hold more of them. "A.LSZ=*.TXT" splits
        // at 5 into "A.LSZ" and "*.TXT"; "=*.TXT" and "A.LSZ=" are refused for their empty half.
        size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
            error = "--lsz takes NAME.LSZ=GLOB, not '" + value + "'";
            return false;
        }
        options.lsz.push_back(LszOption{value.substr(0, equals), value.substr(equals + 1)});
        break;
    }
    case OPT_TITLE:
        options.title = value;
        // Recorded apart from the text, so that an empty title can be told from none.
        options.titleGiven = true;
        break;
    case OPT_TOOL:
        if (value != "win32" && value != "native") {
            error = "--tool takes win32 or native, not '" + value + "'";
            return false;
        }
        options.nativeTool = value == "native";
        break;
    case OPT_EXTRACTOR: options.extractor = value; break;
    case OPT_DISK_SIZE: options.diskSize = value; break;
    case OPT_IMAGES: options.images = true; break;
    case OPT_FORCE: options.force = true; break;
    }
    return true;
}

}  // namespace

int ParseMediumOptions(int argc, char** argv, MediumOptions& options)
{
    toolargs::Scanner args(kMedium, argc, argv);
    std::string error;
    // Reading goes on until the arguments end; ARG_EXIT leaves early with the scanner's own exit
    // code.
    for (toolargs::Next next; (next = args.Read()) != toolargs::ARG_END;) {
        if (next == toolargs::ARG_EXIT)
            return args.ExitCode();
        if (next == toolargs::ARG_OPERAND) {
            if (!options.sourceDir.empty())
                return args.Refuse("one SRC_DIR only");
            options.sourceDir = args.Value();
        } else if (!TakeValue(args.Id(), args.Value() ? args.Value() : "", options, error)) {
            return args.Refuse(error.c_str());
        }
    }
    if (options.sourceDir.empty())
        return args.Refuse("no SRC_DIR given");
    if (options.outDir.empty())
        return args.Refuse("no -o OUT_DIR given");
    // Refused here because images are written only while the files are split over disks.
    if (options.images && options.diskSize.empty())
        return args.Refuse("--images needs --disk-size");
    return -1;
}

// Lets MediumCommand refuse a value whose meaning is only tested after parsing.
int RefuseMediumOptions(const char* why)
{
    return toolargs::Refuse(kMedium, why);
}
