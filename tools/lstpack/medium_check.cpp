#include "medium_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_io.h"
#include "list_check.h"
#include "list_lines.h"
#include "report.h"

namespace {

std::string BaseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

bool IsPeFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL)
        return false;
    char head[2] = {0, 0};
    size_t got = fread(head, 1, 2, file);
    fclose(file);
    return got == 2 && head[0] == 'M' && head[1] == 'Z';
}

bool MakeView(const std::vector<std::string>& files, const std::string& viewDir,
              const std::string& nativeExtractor)
{
    if (mkdir(viewDir.c_str(), 0777) != 0)
        return false;
    for (const std::string& file : files) {
        std::string linked = file;
        if (strcasecmp(BaseName(file).c_str(), "ZADIVEVU.DLL") == 0 && IsPeFile(file) &&
            !nativeExtractor.empty())
            linked = nativeExtractor;
        char* full = realpath(linked.c_str(), NULL);
        bool ok = full != NULL && symlink(full, (viewDir + "/" + BaseName(file)).c_str()) == 0;
        free(full);
        if (!ok)
            return false;
    }
    return true;
}

void RemoveView(const std::vector<std::string>& files, const std::string& viewDir)
{
    for (const std::string& file : files)
        unlink((viewDir + "/" + BaseName(file)).c_str());
    rmdir(viewDir.c_str());
}

int CheckView(const std::string& viewDir, const std::string& shownList)
{
    CheckFolders folders;
    std::string listPath = ArgumentToWinPath(viewDir + "/SETUP.LST");
    folders.medium = ArgumentToWinPath(viewDir);
    char system[MAX_PATH];
    ZeroMemory(system, sizeof(system));
    GetSystemDirectoryA(system, MAX_PATH);
    folders.system = system;
    Findings findings;
    std::vector<ListPiece> pieces;
    if (listPath.empty() || folders.medium.empty() ||
        !ReadListPieces(listPath.c_str(), pieces, findings))
        return 2;
    folders.scratch = CreateScratchFolder();
    if (folders.scratch.empty())
        return 2;
    std::vector<PlanEntry> plan;
    std::string trouble;
    bool checked = CheckList(pieces, folders, findings, plan, trouble);
    RemoveScratchFolder(folders.scratch);
    if (!checked) {
        fprintf(stderr, "lstpack medium: %s\n", trouble.c_str());
        return 2;
    }
    WriteFindingLines(stdout, shownList, findings.Sorted());
    fflush(stdout);
    return findings.HasErrors() ? 1 : 0;
}

}  // namespace

int CheckMediumFiles(const std::vector<std::string>& files, const std::string& viewDir,
                     const std::string& nativeExtractor, const std::string& shownList)
{
    int result = 2;
    if (MakeView(files, viewDir, nativeExtractor))
        result = CheckView(viewDir, shownList);
    RemoveView(files, viewDir);
    if (result == 2)
        fprintf(stderr, "lstpack medium: the check with lstcheck's code could not run\n");
    return result;
}
