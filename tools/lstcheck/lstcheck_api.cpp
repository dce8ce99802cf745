/*
 * Carries out one whole check: turns the request's paths into Windows paths, reads the list,
 * weighs it against the medium and prints the outcome. Check drives the steps in order, and
 * Folders fills the CheckFolders that later steps read. One Findings object gathers what the
 * destination test, the list reader, the capacity check and the entry check report, and it is
 * sorted once before output. A failure in any step up to CheckList leaves through Trouble, with no
 * finding printed.
 */
#include "lstcheck_api.h"

#include "against_log.h"
#include "disk_set.h"
#include "host_io.h"
#include "list_check.h"
#include "list_lines.h"
#include "report.h"

namespace {

// The folder part of a path as it was typed; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return ".";
    // A separator at index 0 is kept, because cutting it off would leave an empty string:
    // "\SETUP.LST" gives "\", while "out/DISK1/SETUP.LST" gives "out/DISK1".
    return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::string SystemDirectory()
{
    CHAR system[MAX_PATH];
    // If the call below writes nothing, the result is an empty string, which Folders reports as
    // trouble.
    ZeroMemory(system, sizeof(system));
    GetSystemDirectoryA(system, MAX_PATH);
    return system;
}

// Holds the request by reference and does not own the streams, so all three must outlive the
// object.
class Run {
public:
    Run(const LstcheckRequest& request, FILE* out, FILE* err)
        : request_(request), out_(out), err_(err)
    {
    }

    int Check();

private:
    int Trouble(const std::string& why)
    {
        fprintf(err_, "lstcheck: %s\n", why.c_str());
        return LSTCHECK_TROUBLE;
    }

    int Folders(CheckFolders& folders, std::string& mediumName);

    const LstcheckRequest& request_;
    FILE* out_;
    FILE* err_;
};

// The folders of the request as Windows paths, each one checked.
int Run::Folders(CheckFolders& folders, std::string& mediumName)
{
    // The first disk wins over a named medium, and the list's own folder comes last. The name
    // stays as typed for messages and the report; only `folders` gets the converted path.
    mediumName = !request_.disks.empty()   ? request_.disks[0]
                 : request_.medium.empty() ? FolderOf(request_.list)
                                           : request_.medium;
    folders.medium = ArgumentToWinPath(mediumName);
    folders.system =
        request_.systemDir.empty() ? SystemDirectory() : ArgumentToWinPath(request_.systemDir);
    // A destination that is no folder is not trouble here; Check turns it into a finding.
    folders.dest = request_.dest.empty() ? "" : ArgumentToWinPath(request_.dest);
    // An empty result means the conversion failed, except for a destination that was not given,
    // which is empty by right.
    if (folders.medium.empty() || folders.system.empty() ||
        (!request_.dest.empty() && folders.dest.empty()))
        return Trouble("a path on the command line cannot be reached");
    if ((!request_.medium.empty() || !request_.disks.empty()) &&
        PathKind(folders.medium) != PATH_IS_FOLDER)
        return Trouble("the medium " + mediumName + " is no folder");
    for (const std::string& disk : request_.disks) {
        folders.disks.push_back(ArgumentToWinPath(disk));
        if (PathKind(folders.disks.back()) != PATH_IS_FOLDER)
            return Trouble("the disk " + disk + " is no folder");
    }
    if (!request_.systemDir.empty() && PathKind(folders.system) != PATH_IS_FOLDER)
        return Trouble("the system directory " + request_.systemDir + " is no folder");
    return LSTCHECK_CLEAN;
}

int Run::Check()
{
    CheckFolders folders;
    std::string mediumName;
    if (Folders(folders, mediumName) != LSTCHECK_CLEAN)
        return LSTCHECK_TROUBLE;
    FloppyFormat format = {};
    std::string why;
    if (!request_.diskSize.empty() && !ParseDiskSize(request_.diskSize, format, why))
        return Trouble(why);
    std::string listPath = ArgumentToWinPath(request_.list);
    if (listPath.empty())
        return Trouble("a path on the command line cannot be reached");

    Findings findings;
    if (!folders.dest.empty() && PathKind(folders.dest) != PATH_IS_FOLDER) {
        findings.Add(FOUND_DEST_MISSING, 0,
                     "the destination directory " + folders.dest +
                         " is no folder, so the tool cannot install any entry there");
        folders.destMissing = true;
    }
    std::vector<ListPiece> pieces;
    int listKind = PathKind(listPath);
    // A folder or other non-regular file becomes a finding and the run goes on with no pieces. Any
    // other path goes to the reader, and failing to open it is trouble.
    if (listKind == PATH_IS_OTHER || listKind == PATH_IS_FOLDER)
        findings.Add(
            FOUND_NOT_A_FILE, 0,
            "the list file " + listPath + " is not a regular file; the tool reads nothing");
    else if (!ReadListPieces(listPath.c_str(), pieces, findings))
        return Trouble("cannot read " + request_.list);
    if (!request_.diskSize.empty())
        CheckDiskCapacity(
            folders.disks.empty() ? std::vector<std::string>{folders.medium} : folders.disks,
            format, findings);

    folders.scratch = CreateScratchFolder();
    if (folders.scratch.empty())
        return Trouble("cannot make a scratch folder (natively in $TMPDIR, on Windows in %TEMP%)");
    std::vector<PlanEntry> plan;
    std::string trouble;
    bool checked = CheckList(pieces, folders, findings, plan, trouble);
    // Nothing returns between creating the folder and this call, and `checked` is tested only
    // afterwards, so a failed check removes its scratch folder too.
    RemoveScratchFolder(folders.scratch);
    if (!checked)
        return Trouble(trouble);

    const std::string& shown = request_.shownList.empty() ? request_.list : request_.shownList;
    std::vector<Finding> found = findings.Sorted();
    // Comparing with a log replaces both report forms and supplies the exit code itself; the JSON
    // flag is passed along.
    if (!request_.againstLog.empty())
        return CheckAgainstLog(request_.againstLog, shown, mediumName, request_.json, found, plan,
                               out_, err_);
    if (request_.json)
        WriteJson(out_, shown, mediumName, found, plan);
    else
        WriteFindingLines(out_, shown, found);
    fflush(out_);
    return findings.HasErrors() ? LSTCHECK_ERRORS : LSTCHECK_CLEAN;
}

}  // namespace

int RunLstcheck(const LstcheckRequest& request, FILE* out, FILE* err)
{
    return Run(request, out, err).Check();
}
