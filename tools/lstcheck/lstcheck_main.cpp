// lstcheck: checks a list file and its medium before they ship, and shows
// what the tool will install, with the tool's own reader and splitter.
//
//   lstcheck [--json] [--medium DIR] [--system-dir DIR] [--dest DIR]
//            [--disk DIR]... [--disk-size SIZE] [--against-log LOG] LISTFILE
//
// Exit code 0 without an error finding, 1 with one, 2 when lstcheck itself
// fails (the command line, the list file, the folders, its scratch folder).
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "lstcheck_api.h"
#include "tool_args.h"

namespace {

enum OptionId {
    OPT_JSON,
    OPT_MEDIUM,
    OPT_SYSTEM_DIR,
    OPT_DEST,
    OPT_DISK,
    OPT_DISK_SIZE,
    OPT_AGAINST_LOG
};

const toolargs::Option kOptions[] = {
    {OPT_JSON, 0, "json", NULL, "print the findings and the plan as JSON"},
    {OPT_MEDIUM, 0, "medium", "DIR", "the medium's folder (default: the list file's)"},
    {OPT_SYSTEM_DIR, 0, "system-dir", "DIR", "the system directory to weigh DLLs against"},
    {OPT_DEST, 0, "dest", "DIR", "the destination directory, to check target paths"},
    {OPT_DISK, 0, "disk", "DIR", "a disk of a set, disk 1 first (repeatable)"},
    {OPT_DISK_SIZE, 0, "disk-size", "SIZE", "each disk's floppy: 1.44M, 1.2M, 720K, 2.88M, BYTES"},
    {OPT_AGAINST_LOG, 0, "against-log", "LOG",
     "whether the run that wrote LOG (LSTINST_LOG) did what the plan says"},
};

const toolargs::Command kLstcheck(
    "lstcheck", "[OPTION]... LISTFILE",
    "Checks a list file and its medium with the tool's own reader and splitter,\n"
    "and shows what the tool will install. One finding a line, in the compiler's\n"
    "form (SETUP.LST:12: error: CODE: text).",
    kOptions,
    "Exit status: 0 without an error finding, 1 with one, 2 when lstcheck itself\n"
    "fails: a wrong command line, a list file that cannot be read, a --medium,\n"
    "--disk or --system-dir that is no folder, a scratch folder it cannot write.\n"
    "With --against-log: 0 when the logged run did what the plan says, 1 when it\n"
    "did not, 2 when the log cannot be read.");

// Reads the command line into `request`; false with `exitCode` set when
// the run ends here (help, version, or a wrong command line).
bool ParseOptions(int argc, char** argv, LstcheckRequest& request, int* exitCode)
{
    toolargs::Scanner args(kLstcheck, argc, argv);
    for (toolargs::Next next; (next = args.Read()) != toolargs::ARG_END;) {
        if (next == toolargs::ARG_EXIT) {
            *exitCode = args.ExitCode();
            return false;
        }
        if (next == toolargs::ARG_OPERAND) {
            if (!request.list.empty()) {
                *exitCode = args.Refuse("one list file only");
                return false;
            }
            request.list = args.Value();
            continue;
        }
        if (args.Id() == OPT_JSON) {
            request.json = true;
            continue;
        }
        if (args.Value()[0] == '\0') {
            std::string why = std::string("option '") + args.Spelling() + "' needs a " +
                              (args.Id() == OPT_DISK_SIZE     ? "size"
                               : args.Id() == OPT_AGAINST_LOG ? "file"
                                                              : "folder");
            *exitCode = args.Refuse(why.c_str());
            return false;
        }
        switch (args.Id()) {
        case OPT_MEDIUM: request.medium = args.Value(); break;
        case OPT_SYSTEM_DIR: request.systemDir = args.Value(); break;
        case OPT_DEST: request.dest = args.Value(); break;
        case OPT_DISK: request.disks.push_back(args.Value()); break;
        case OPT_DISK_SIZE: request.diskSize = args.Value(); break;
        case OPT_AGAINST_LOG: request.againstLog = args.Value(); break;
        }
    }
    if (request.list.empty()) {
        *exitCode = args.Refuse("no list file given");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    LstcheckRequest request;
    int exitCode = LSTCHECK_TROUBLE;
    if (!ParseOptions(argc, argv, request, &exitCode))
        return exitCode;
    return RunLstcheck(request, stdout, stderr);
}
