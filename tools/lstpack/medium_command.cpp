/*
 * Builds a medium in stages: it reads the options, collects the reasons to refuse, and writes only
 * when there are none. The files go into a scratch folder beside the output folder, are split over
 * disks if a size was given, and are checked there. Renames then put the result in place, so a
 * build that fails halfway leaves an earlier medium alone. The planned file list runs through all
 * stages and its order matters, because the layout's disk numbers are matched to it by index.
 */
#include "medium_command.h"

#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floppy_layout.h"
#include "medium_build.h"
#include "medium_check.h"
#include "medium_names.h"
#include "medium_options.h"
#include "medium_plan.h"
#include "whole_file.h"

namespace {

// Where the tool's programs are found: the Windows build's beside an
// installed lstpack (share/lstinst/win32) or in the build tree
// (build/win32/bin beside build/native/bin); the native build's beside
// lstpack itself, the native ZADIVEVU.DLL of an installed lstpack in
// ../lib/lstinst. LSTPACK_WIN32_DIR and LSTPACK_NATIVE_DIR override both.
struct ToolFiles {
    std::string toolName;
    std::string tool;
    std::string extractor;
};

std::string OwnFolder()
{
    char path[4096];
    // readlink does not end the text with a zero, so one byte is held back for it. Without a
    // readable link the current folder stands in.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string self = path;
    return self.substr(0, self.find_last_of('/'));
}

std::vector<std::string> ToolFolders(bool native)
{
    // A variable that is set but empty counts as unset. A folder given this way is the only one
    // searched, with no fallback to the usual places.
    const char* given = getenv(native ? "LSTPACK_NATIVE_DIR" : "LSTPACK_WIN32_DIR");
    if (given != NULL && *given != '\0')
        return {given};
    std::string own = OwnFolder();
    if (native)
        return {own, own + "/../lib/lstinst"};
    return {own + "/../share/lstinst/win32", own + "/../../win32/bin"};
}

bool IsFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as a file.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindIn(const std::vector<std::string>& folders, const std::string& name)
{
    for (const std::string& folder : folders)
        if (IsFile(folder + "/" + name))
            return folder + "/" + name;
    return std::string();
}

// A missing tool is refused at once, but a missing extractor only leaves its path empty: it
// matters only with an archive, which MediumCommand tests afterwards.
void FindToolFiles(const MediumOptions& options, ToolFiles& found,
                   std::vector<std::string>& refusals)
{
    std::vector<std::string> folders = ToolFolders(options.nativeTool);
    found.toolName = options.nativeTool ? "lstinst" : "LSTINST.EXE";
    found.tool = FindIn(folders, found.toolName);
    std::string looked;
    for (const std::string& folder : folders)
        looked += (looked.empty() ? "" : ", ") + folder;
    if (found.tool.empty())
        refusals.push_back("cannot find " + found.toolName + " (looked in " + looked +
                           "; set LSTPACK_" + (options.nativeTool ? "NATIVE" : "WIN32") +
                           "_DIR to its folder)");
    std::string extractorName = ToolText(1);
    if (!options.extractor.empty()) {
        // A given extractor that is not a file leaves the path empty and is not replaced by the
        // tool's own.
        found.extractor = IsFile(options.extractor) ? options.extractor : std::string();
    } else if (!found.tool.empty()) {
        // The folder where the tool was found comes first, so that program and library come from
        // the same place where possible.
        found.extractor =
            FindIn({found.tool.substr(0, found.tool.find_last_of('/'))}, extractorName);
        // An installed native lstinst has its extractor in ../lib/lstinst.
        if (found.extractor.empty() && options.nativeTool)
            found.extractor = FindIn(folders, extractorName);
    }
}

// A path that is not a folder, or a folder that cannot be opened, counts as non-empty, so that
// replacing it takes --force.
bool IsNonEmptyFolder(const std::string& path, bool* exists)
{
    struct stat st;
    *exists = stat(path.c_str(), &st) == 0;
    if (!*exists)
        return false;
    if (!S_ISDIR(st.st_mode))
        return true;
    DIR* dir = opendir(path.c_str());
    if (dir == NULL)
        return true;
    int entries = 0;
    while (readdir(dir) != NULL)
        ++entries;
    closedir(dir);
    // readdir also reports "." and "..", so an empty folder counts 2 and one with a single file
    // counts 3.
    return entries > 2;
}

// Returning 0 keeps nftw going, so one entry that cannot be removed does not stop the rest.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

void RemoveTree(const std::string& path)
{
    // FTW_DEPTH visits the contents before their folder, since remove fails on a folder that still
    // holds something. FTW_PHYS keeps the walk from following links out of the tree. At most 16
    // folders are held open at once.
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Puts the complete medium in place of `outDir` (an older one there only
// with --force, removed once the new one is in place).
bool PlaceMedium(const std::string& scratch, const std::string& outDir)
{
    // This one step is enough when the target is missing or an empty folder; a filled one makes
    // rename fail and has to be moved aside first.
    if (rename(scratch.c_str(), outDir.c_str()) == 0)
        return true;
    // The holding folder is made beside the target because rename cannot cross file systems.
    // mkdtemp replaces the X's in the string itself.
    std::string old = outDir + ".old-XXXXXX";
    if (mkdtemp(&old[0]) == NULL)
        return false;
    std::string aside = old + "/medium";
    bool placed = rename(outDir.c_str(), aside.c_str()) == 0;
    if (placed && rename(scratch.c_str(), outDir.c_str()) != 0) {
        rename(aside.c_str(), outDir.c_str());  // the earlier medium goes back
        placed = false;
    }
    // After a failure only rmdir is used: it removes nothing but an empty folder, so an earlier
    // medium that could not go back survives in the holding folder.
    if (placed)
        RemoveTree(old);
    else
        rmdir(old.c_str());
    return placed;
}

// Names such as "out.part-XXXXXX" are made by appending to the path; with "out/" they would land
// inside the folder instead of beside it. The root "/" keeps its slash.
std::string Trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool TitleFor(const MediumOptions& options, std::string& title, std::vector<std::string>& refusals)
{
    // By default the source folder's own name, also for "." or "src/..".
    std::string given = options.title;
    // The flag is tested, not the text, so an explicitly empty title stays empty.
    if (!options.titleGiven) {
        // realpath allocates the result, which is freed here; free accepts NULL. For "." in
        // /work/game it gives the full path, and the part after the last slash, "game", becomes
        // the title.
        char* full = realpath(options.sourceDir.c_str(), NULL);
        given = full != NULL ? full : options.sourceDir;
        free(full);
        given = given.substr(given.find_last_of('/') + 1);
    }
    bool ok = Utf8ToAnsi(given, title);
    for (unsigned char c : title)
        ok = ok && c >= 0x20 && c != 0x7F;
    if (!ok)
        refusals.push_back("the title must be one line of Windows-1252 text: " + given);
    return ok;
}

// Moves the files into DISK1, DISK2... of `scratch` (their folders go into
// `folders`) and writes the images.
bool SplitIntoDisks(std::vector<MediumFile>& files, const std::vector<int>& disk,
                    const FloppyFormat& format, bool images, const std::string& scratch,
                    std::vector<std::string>& folders)
{
    // The last file's number is taken as the count of disks, so the numbers must not fall along
    // the list. With {1, 1, 2} the first two files go to DISK1 and the third to DISK2.
    int disks = disk.empty() ? 0 : disk.back();
    for (int n = 1; n <= disks; ++n) {
        std::string folder = scratch + "/DISK" + std::to_string(n);
        if (mkdir(folder.c_str(), 0777) != 0)
            return false;
        std::vector<std::string> onDisk;
        for (size_t i = 0; i < files.size(); ++i) {
            if (disk[i] != n)
                continue;
            std::string name = AnsiToUtf8(files[i].name);
            if (rename((scratch + "/" + name).c_str(), (folder + "/" + name).c_str()) != 0)
                return false;
            onDisk.push_back(folder + "/" + name);
        }
        folders.push_back(folder);
        std::string label = "DISK" + std::to_string(n);
        // An image is written only after all files of its disk have moved, because it reads them
        // from their new paths.
        if (images && !WriteFloppyImage(format, label, onDisk, scratch + "/" + label + ".IMG"))
            return false;
    }
    return true;
}

int Refuse(const std::vector<std::string>& refusals)
{
    for (const std::string& refusal : refusals)
        fprintf(stderr, "lstpack medium: %s\n", refusal.c_str());
    return 1;
}

// Writes the medium into `scratch`; its folder, or those of its disks, go
// into `folders`. Prints what failed and returns false.
bool BuildInScratch(const MediumOptions& options, std::vector<MediumFile>& files,
                    const std::string& title, const std::string& scratch,
                    std::vector<std::string>& folders)
{
    // The files are written before the layout, which needs their sizes on the medium.
    if (!WriteMediumFiles(files, title, options.nativeTool, scratch))
        return false;
    if (options.diskSize.empty()) {
        folders.push_back(scratch);
        return true;
    }
    FloppyFormat format;
    std::string error;
    std::vector<int> disk;
    // The result needs no test: MediumCommand has already parsed the same text and refused a bad
    // one.
    ParseDiskSize(options.diskSize, format, error);
    if (!LayOutDisks(files, format, disk, error)) {
        Refuse({error});
        return false;
    }
    // The layout may have moved an entry; the list names them in its order.
    if (!WriteMediumList(files, title, scratch) ||
        !SplitIntoDisks(files, disk, format, options.images, scratch, folders)) {
        Refuse({"cannot lay the disks out in " + scratch});
        return false;
    }
    return true;
}

}  // namespace

int MediumCommand(int argc, char** argv)
{
    MediumOptions options;
    int parsed = ParseMediumOptions(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    std::string error;
    FloppyFormat format = {512, 0, 224, 0};
    if (!options.diskSize.empty() && !ParseDiskSize(options.diskSize, format, error))
        return RefuseMediumOptions(error.c_str());
    // The starting value of `format` is never used for images, since the option parser refuses
    // --images without a disk size.
    if (options.images && format.mformatSize == 0)
        return RefuseMediumOptions("--images needs --disk-size 1.44M, 1.2M, 720K or 2.88M");
    options.outDir = Trimmed(options.outDir);
    options.sourceDir = Trimmed(options.sourceDir);

    std::vector<std::string> refusals;
    bool outExists = false;
    if (IsNonEmptyFolder(options.outDir, &outExists) && !options.force)
        refusals.push_back(options.outDir + " exists and is not empty (--force replaces it)");
    std::string title;
    // The result can be ignored, as a bad title leaves its reason in `refusals`.
    TitleFor(options, title, refusals);
    std::vector<MediumFile> files;
    PlanMedium(options, files, refusals);
    ToolFiles tools;
    FindToolFiles(options, tools, refusals);
    // This must follow PlanMedium: the planned files decide whether an extractor is added, and
    // name clashes are looked for among all of them.
    AddToolFiles(tools.toolName, tools.tool, tools.extractor, files, refusals);
    if (HasArchive(files) && tools.extractor.empty())
        refusals.push_back("cannot find " + ToolText(1) + " for the archives (--extractor FILE)");
    // Everything wrong with the input is reported in one run, before anything is written.
    if (!refusals.empty())
        return Refuse(refusals);

    std::string scratch = options.outDir + ".part-XXXXXX";
    if (mkdtemp(&scratch[0]) == NULL)
        return Refuse({"cannot make a folder beside " + options.outDir});
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
    // folder mode 0755.
    mode_t mask = umask(0);
    umask(mask);
    chmod(scratch.c_str(), 0777 & ~mask);  // mkdtemp's folder is the owner's alone
    std::vector<std::string> folders;
    if (!BuildInScratch(options, files, title, scratch, folders)) {
        RemoveTree(scratch);
        return 1;
    }
    // The findings name the list where it will end up, although the check reads it in the scratch
    // folder.
    std::string shownList =
        options.outDir + (options.diskSize.empty() ? "" : "/DISK1") + "/SETUP.LST";
    // The check has to run before the move, while `folders` still holds valid paths. Error
    // findings do not keep the medium from being placed; they only change the exit code, and a
    // check that could not run also gives 1.
    int check = CheckMedium(folders, options.diskSize, shownList);
    if (!PlaceMedium(scratch, options.outDir)) {
        RemoveTree(scratch);
        return Refuse({"cannot put the medium in place of " + options.outDir});
    }
    return check == 0 ? 0 : 1;
}
