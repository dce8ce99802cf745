// lstcheck: checks a list file and its medium before they ship, and shows
// what the tool will install, with the tool's own reader and splitter.
//
//   lstcheck [--json] [--medium DIR] [--system-dir DIR] [--dest DIR] LISTFILE
//
// Exit code 0 without an error finding, 1 with one, 2 when the list file
// cannot be read or the command line is wrong.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_io.h"
#include "list_check.h"
#include "list_lines.h"
#include "report.h"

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

int Usage(const char* why)
{
    fprintf(stderr,
            "lstcheck: %s\n"
            "usage: lstcheck [--json] [--medium DIR] [--system-dir DIR] [--dest DIR] LISTFILE\n",
            why);
    return EXIT_TROUBLE;
}

bool ParseOptions(int argc, char** argv, Options& options, const char** why)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string* value = NULL;
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        if (arg == "--medium")
            value = &options.medium;
        else if (arg == "--system-dir")
            value = &options.systemDir;
        else if (arg == "--dest")
            value = &options.dest;
        if (value != NULL) {
            if (i + 1 == argc || argv[i + 1][0] == '\0') {
                *why = "an option needs a folder after it";
                return false;
            }
            *value = argv[++i];
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            *why = "unknown option";
            return false;
        }
        if (!options.list.empty()) {
            *why = "one list file only";
            return false;
        }
        options.list = arg;
    }
    if (options.list.empty()) {
        *why = "no list file given";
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
    const char* why = NULL;
    if (!ParseOptions(argc, argv, options, &why))
        return Usage(why);

    std::string mediumName = options.medium.empty() ? FolderOf(options.list) : options.medium;
    std::string listPath = ArgumentToWinPath(options.list);
    CheckFolders folders;
    folders.medium = ArgumentToWinPath(mediumName);
    folders.system =
        options.systemDir.empty() ? SystemDirectory() : ArgumentToWinPath(options.systemDir);
    folders.dest = options.dest.empty() ? "" : ArgumentToWinPath(options.dest);
    if (listPath.empty() || folders.medium.empty() || folders.system.empty() ||
        (!options.dest.empty() && folders.dest.empty()))
        return Usage("a path on the command line cannot be reached");

    Findings findings;
    std::vector<ListPiece> pieces;
    if (!ReadListPieces(listPath.c_str(), pieces, findings)) {
        fprintf(stderr, "lstcheck: cannot read %s\n", options.list.c_str());
        return EXIT_TROUBLE;
    }

    folders.scratch = CreateScratchFolder();
    if (folders.scratch.empty()) {
        fprintf(stderr, "lstcheck: cannot make a scratch folder\n");
        return EXIT_TROUBLE;
    }
    std::vector<PlanEntry> plan;
    CheckList(pieces, folders, findings, plan);
    RemoveScratchFolder(folders.scratch);

    std::vector<Finding> found = findings.Sorted();
    if (options.json)
        WriteJson(stdout, options.list, mediumName, found, plan);
    else
        WriteFindingLines(stdout, options.list, found);
    fflush(stdout);
    return findings.HasErrors() ? EXIT_ERRORS : EXIT_CLEAN;
}
