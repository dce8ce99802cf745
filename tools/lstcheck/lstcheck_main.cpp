// lstcheck: checks a list file and its medium before they ship, and shows
// what the tool will install, with the tool's own reader and splitter.
//
//   lstcheck [--json] [--medium DIR] [--system-dir DIR] [--dest DIR] LISTFILE
//
// Exit code 0 without an error finding, 1 with one, 2 when lstcheck itself
// fails (the command line, the list file, the folders, its scratch folder).
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_io.h"
#include "list_check.h"
#include "list_lines.h"
#include "report.h"
#include "tool_args.h"

#define EXIT_CLEAN 0
#define EXIT_ERRORS 1
#define EXIT_TROUBLE 2

namespace {

struct Options {
    bool json = false;
    std::string list;
    std::string medium;
    std::string systemDir;
    std::string dest;
};

enum OptionId { OPT_JSON, OPT_MEDIUM, OPT_SYSTEM_DIR, OPT_DEST };

// lstcheck's own failure, not the medium's: the reason and exit code 2.
int Trouble(const std::string& why)
{
    fprintf(stderr, "lstcheck: %s\n", why.c_str());
    return EXIT_TROUBLE;
}

const toolargs::Option kOptions[] = {
    {OPT_JSON, 0, "json", NULL, "print the findings and the plan as JSON"},
    {OPT_MEDIUM, 0, "medium", "DIR", "the medium's folder (default: the list file's)"},
    {OPT_SYSTEM_DIR, 0, "system-dir", "DIR", "the system directory to weigh DLLs against"},
    {OPT_DEST, 0, "dest", "DIR", "the destination directory, to check target paths"},
};

const toolargs::Command kLstcheck(
    "lstcheck", "[OPTION]... LISTFILE",
    "Checks a list file and its medium with the tool's own reader and splitter,\n"
    "and shows what the tool will install. One finding a line, in the compiler's\n"
    "form (SETUP.LST:12: error: CODE: text).",
    kOptions,
    "Exit status: 0 without an error finding, 1 with one, 2 when lstcheck itself\n"
    "fails: a wrong command line, a list file that cannot be read, a --medium or\n"
    "--system-dir that is no folder, a scratch folder it cannot write.");

// Reads the command line into `options`; false with `exitCode` set when
// the run ends here (help, version, or a wrong command line).
bool ParseOptions(int argc, char** argv, Options& options, int* exitCode)
{
    toolargs::Scanner args(kLstcheck, argc, argv);
    for (toolargs::Next next; (next = args.Read()) != toolargs::ARG_END;) {
        if (next == toolargs::ARG_EXIT) {
            *exitCode = args.ExitCode();
            return false;
        }
        std::string* folder = NULL;
        if (next == toolargs::ARG_OPERAND) {
            if (!options.list.empty()) {
                *exitCode = args.Refuse("one list file only");
                return false;
            }
            options.list = args.Value();
            continue;
        }
        switch (args.Id()) {
        case OPT_JSON: options.json = true; break;
        case OPT_MEDIUM: folder = &options.medium; break;
        case OPT_SYSTEM_DIR: folder = &options.systemDir; break;
        case OPT_DEST: folder = &options.dest; break;
        }
        if (folder != NULL) {
            if (args.Value()[0] == '\0') {
                std::string why = std::string("option '") + args.Spelling() + "' needs a folder";
                *exitCode = args.Refuse(why.c_str());
                return false;
            }
            *folder = args.Value();
        }
    }
    if (options.list.empty()) {
        *exitCode = args.Refuse("no list file given");
        return false;
    }
    return true;
}

// The folder part of a path as it was typed; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::string SystemDirectory()
{
    CHAR system[MAX_PATH];
    ZeroMemory(system, sizeof(system));
    GetSystemDirectoryA(system, MAX_PATH);
    return system;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    int exitCode = EXIT_TROUBLE;
    if (!ParseOptions(argc, argv, options, &exitCode))
        return exitCode;

    std::string mediumName = options.medium.empty() ? FolderOf(options.list) : options.medium;
    std::string listPath = ArgumentToWinPath(options.list);
    CheckFolders folders;
    folders.medium = ArgumentToWinPath(mediumName);
    folders.system =
        options.systemDir.empty() ? SystemDirectory() : ArgumentToWinPath(options.systemDir);
    folders.dest = options.dest.empty() ? "" : ArgumentToWinPath(options.dest);
    if (listPath.empty() || folders.medium.empty() || folders.system.empty() ||
        (!options.dest.empty() && folders.dest.empty()))
        return toolargs::Refuse(kLstcheck, "a path on the command line cannot be reached");

    if (!options.medium.empty() && PathKind(folders.medium) != PATH_IS_FOLDER)
        return Trouble("the medium " + options.medium + " is no folder");
    if (!options.systemDir.empty() && PathKind(folders.system) != PATH_IS_FOLDER)
        return Trouble("the system directory " + options.systemDir + " is no folder");

    Findings findings;
    if (!folders.dest.empty() && PathKind(folders.dest) != PATH_IS_FOLDER) {
        findings.Add(FOUND_DEST_MISSING, 0,
                     "the destination directory " + folders.dest +
                         " is no folder, so the tool cannot install any entry there");
        folders.destMissing = true;
    }
    std::vector<ListPiece> pieces;
    int listKind = PathKind(listPath);
    if (listKind == PATH_IS_OTHER || listKind == PATH_IS_FOLDER)
        findings.Add(
            FOUND_NOT_A_FILE, 0,
            "the list file " + listPath + " is not a regular file; the tool reads nothing");
    else if (!ReadListPieces(listPath.c_str(), pieces, findings))
        return Trouble("cannot read " + options.list);

    folders.scratch = CreateScratchFolder();
    if (folders.scratch.empty())
        return Trouble("cannot make a scratch folder (natively in $TMPDIR, on Windows in %TEMP%)");
    std::vector<PlanEntry> plan;
    std::string trouble;
    bool checked = CheckList(pieces, folders, findings, plan, trouble);
    RemoveScratchFolder(folders.scratch);
    if (!checked)
        return Trouble(trouble);

    std::vector<Finding> found = findings.Sorted();
    if (options.json)
        WriteJson(stdout, options.list, mediumName, found, plan);
    else
        WriteFindingLines(stdout, options.list, found);
    fflush(stdout);
    return findings.HasErrors() ? EXIT_ERRORS : EXIT_CLEAN;
}
