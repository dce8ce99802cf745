#include "list_check.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "listfile/files_pass.h"
#include "listfile/list_entry.h"
#include "listfile/mfcdll_pass.h"
#include "listfile/section_walk.h"
#include "messages/string_ids.h"
#include "paths/file_probe.h"
#include "paths/path_ops.h"
#include "disk_set.h"
#include "host_io.h"
#include "target_names.h"
#include "winrules/win_names.h"

namespace {

#define PATH_LIMIT (MAX_PATH - 1)
// LZ32 opens files through OpenFile, whose record holds a path of at most
// 127 characters (OFS_MAXPATHNAME, 128, with its NUL): a longer source or
// destination path does not open.
#define LZ_PATH_LIMIT 127

const char* const kHeaders[] = {LIST_HEADER_PARAMS, LIST_HEADER_FILES, LIST_HEADER_MFCDLL};

enum Pass { PASS_MFCDLL, PASS_FILES };

struct Entry {
    Pass pass;
    int line;
    std::string source;
    std::string target;
    bool fits;  // the splitter took the line
};

bool IsAnyHeader(const std::string& text)
{
    for (const char* header : kHeaders)
        if (IsPassHeader(LIST_PASS_FILES, text.c_str(), header) ||
            IsPassHeader(LIST_PASS_MFCDLL, text.c_str(), header))
            return true;
    return false;
}

std::string Join(const std::string& dir, const std::string& name)
{
    std::string path(dir.size() + name.size() + 2, '\0');
    JoinWindowsPath(&path[0], path.size(), dir.c_str(), name.c_str());
    return path.c_str();
}

std::string LoadName(UINT id)
{
    CHAR text[MAX_PATH];
    ZeroMemory(text, sizeof(text));
    LoadStringA(GetModuleHandleA(NULL), id, text, MAX_PATH);
    return text;
}

template <int Width>
Entry SplitEntry(Pass pass, const ListPiece& piece)
{
    ListEntry<Width> split;
    int fits = ParseListEntry(piece.text.c_str(), split);
    return Entry{pass, piece.line, split.source, split.target, fits != 0};
}

// The entry lines each pass takes, by the passes' own walk.
void CollectEntries(const std::vector<ListPiece>& pieces, Findings& findings,
                    std::vector<Entry>& entries)
{
    SectionWalk walk;
    StartSectionWalk(walk, LIST_PASS_MFCDLL);
    for (const ListPiece& piece : pieces) {
        bool inSection = walk.inSection != 0;
        if (WalkListLine(walk, piece.text.c_str()) == WALK_ENTRY)
            entries.push_back(SplitEntry<MAX_PATH>(PASS_MFCDLL, piece));
        else if (inSection &&
                 !IsPassHeader(LIST_PASS_MFCDLL, piece.text.c_str(), LIST_HEADER_MFCDLL))
            findings.Add(FOUND_AFTER_MFCDLL, piece.line,
                         piece.text +
                             " below [MFCDLL] starts no section: the lines under it "
                             "are installed by the MFCDLL pass");
    }
    StartSectionWalk(walk, LIST_PASS_FILES);
    for (const ListPiece& piece : pieces) {
        int action = WalkListLine(walk, piece.text.c_str());
        if (action == WALK_PASS_ENDS)
            return;
        if (action == WALK_ENTRY)
            entries.push_back(SplitEntry<FILES_NAME_WIDTH>(PASS_FILES, piece));
    }
}

// Lines that no pass reads as the author meant them.
void CheckLineShapes(const std::vector<ListPiece>& pieces, Findings& findings)
{
    bool headerSeen = false;
    for (const ListPiece& piece : pieces) {
        if (IsAnyHeader(piece.text)) {
            headerSeen = true;
            continue;
        }
        size_t first = piece.text.find_first_not_of(" \t");
        size_t last = piece.text.find_last_not_of(" \t");
        if (first != std::string::npos && IsAnyHeader(piece.text.substr(first, last - first + 1)))
            findings.Add(FOUND_HEADER_WITH_BLANK, piece.line,
                         "blanks or tabs around the header make it an entry line");
        if (!headerSeen)
            findings.Add(FOUND_OUTSIDE_SECTION, piece.line,
                         "the line stands above the first header, so no pass reads it");
    }
}

// Reports a path over `limit` characters; true when it fits.
// The longest path of the temporary file the tool expands a target into:
// the target's folder, "\LST", four hex digits and ".tmp".
std::string TempPathBeside(const std::string& path)
{
    return FolderPart(path) + "\\LSTffff.tmp";
}

bool PathFits(Findings& findings, int line, const char* what, const std::string& path, size_t limit,
              const char* why)
{
    if (path.size() <= limit)
        return true;
    findings.Add(FOUND_NAME_TOO_LONG, line,
                 std::string("the ") + what + " path " + path + " has " +
                     std::to_string(path.size()) + " characters, over " + std::to_string(limit) +
                     why);
    return false;
}

struct ArchiveCheck {
    const MediumExtractor* extractor;
    const std::string* folder;
    const std::string* outDir;
    const std::string* source;
};

long RunArchiveCheck(void* context)
{
    const ArchiveCheck& check = *static_cast<const ArchiveCheck*>(context);
    return CheckArchive(*check.extractor, check.folder->c_str(), check.outDir->c_str(),
                        check.source->c_str());
}

// The extractor's mode 0, whose box on a refusal holds no unattended check.
bool CheckArchiveWithoutWaiting(const MediumExtractor& extractor, const std::string& folder,
                                const std::string& outDir, const std::string& source,
                                std::string& boxText)
{
    ArchiveCheck check = {&extractor, &folder, &outDir, &source};
    return CallWithoutWaiting(RunArchiveCheck, &check, boxText) != 0;
}

struct ExtractorLoad {
    const std::string* medium;
    const std::string* library;
    const std::string* copyDir;
    MediumExtractor* extractor;
};

long RunExtractorLoad(void* context)
{
    const ExtractorLoad& load = *static_cast<const ExtractorLoad*>(context);
    LoadMediumExtractor(load.medium->c_str(), load.library->c_str(), load.copyDir->c_str(),
                        *load.extractor);
    return 0;
}

// Loading runs the library's start-up code, whose box holds no unattended
// check either.
void LoadWithoutWaiting(const std::string& medium, const std::string& library,
                        const std::string& copyDir, MediumExtractor& extractor)
{
    ExtractorLoad load = {&medium, &library, &copyDir, &extractor};
    std::string boxText;
    CallWithoutWaiting(RunExtractorLoad, &load, boxText);
}

#define TARGET_FILE 0     // the platform writes a file of that name
#define TARGET_DEVICE 1   // a device takes the write; no file appears
#define TARGET_REFUSED 2  // the open fails, and with it the entry

#ifdef _WIN32
#define OTHER_BUILD_ADVICE "a native library: check this medium with the native lstcheck"
#else
#define OTHER_BUILD_ADVICE "a Windows DLL: check this medium with LSTCHECK.EXE"
#endif

#define WHY_TOOL ""
#define WHY_LZ32 ", the most LZ32 opens"

class EntryChecker {
public:
    EntryChecker(const CheckFolders& folders, Findings& findings)
        : folders_(folders), findings_(findings), extractorLooked_(false)
    {
        expandPath_ = Join(folders.scratch, "EXPAND.TMP");
        libraryDir_ = Join(folders.scratch, "LIB");
        archiveOutDir_ = Join(folders.scratch, "OUT");
        sweepDir_ = Join(folders.scratch, "SWEEP");
        CreateDirectoryA(libraryDir_.c_str(), NULL);
        CreateDirectoryA(archiveOutDir_.c_str(), NULL);
        CreateDirectoryA(sweepDir_.c_str(), NULL);
        extractor_ = MediumExtractor{EXTRACTOR_MISSING, NULL, NULL};
    }

    ~EntryChecker() { UnloadMediumExtractor(extractor_); }

    void CheckRuntimeDll(UINT packedId, UINT unpackedId, std::vector<PlanEntry>& plan);

    // Checks one entry; true when the tool would install it, false when it
    // fails there and its pass stops.
    bool CheckEntry(const Entry& entry, PlanEntry& planned)
    {
        bool installs = CheckEntryOnDisk(entry, planned);
        findings_.SetDisk(0);
        return installs;
    }

    // Set when lstcheck itself failed (its scratch folder): the reason.
    const std::string& Trouble() const { return trouble_; }

private:
    bool CheckEntryOnDisk(const Entry& entry, PlanEntry& planned);
    bool CheckSource(const Entry& entry, const std::string& sourcePath);
    bool CheckArchiveEntry(const Entry& entry, PlanEntry& planned);
    bool ExtractorReady(const Entry& entry);
    int ExtractorState();
    bool TargetWritable(const Entry& entry, const std::string& destPath);
    bool CheckTarget(const Entry& entry, const std::string& sourcePath, PlanEntry& planned);
    bool CheckTargetInDest(const Entry& entry, const std::string& sourcePath);
    int ProbeTargetName(const std::string& target);
    bool FindSource(const Entry& entry, bool lzOpens, std::string& sourcePath);
    bool ExpandSource(int line, const std::string& name, const std::string& path,
                      PlanEntry& planned);
    bool SweepTakes(const std::string& target);
    void Decide(const std::string& name, int line, bool runtime, SystemDecision& out);

    const CheckFolders& folders_;
    Findings& findings_;
    // The destination, or a stand-in when it is not known, for the test of
    // targets that lead out of it.
    std::string DestOrPlaceholder() const
    {
        return folders_.dest.empty() ? "\\DEST" : folders_.dest;
    }

    std::string expandPath_, libraryDir_, archiveOutDir_, sweepDir_;
    bool extractorLooked_;
    MediumExtractor extractor_;
    // System DLLs as the run-time refresh leaves them for the sweep.
    std::map<std::string, InstalledFile> refreshed_;
    std::string trouble_;
    int inDrive_ = 1;  // the disk of a set that the drive holds
};

// The folder that holds the entry's source: the medium, or the disk of the
// set that does, whose findings then name it. LZ32's prompt asks for the
// disk of a file it opens; an archive goes to the extractor, which asks for
// none, so it must lie on the disk in the drive.
bool EntryChecker::FindSource(const Entry& entry, bool lzOpens, std::string& sourcePath)
{
    sourcePath = Join(folders_.medium, entry.source);
    if (folders_.disks.size() < 2 || entry.source.empty())
        return true;
    int disk = DiskHolding(folders_.disks, entry.source);
    if (disk == 0)
        return true;  // missing from every disk: CheckSource says so
    findings_.SetDisk(disk);
    sourcePath = Join(folders_.disks[disk - 1], entry.source);
    if (lzOpens)
        inDrive_ = disk;
    else if (disk != inDrive_) {
        findings_.Add(FOUND_MISSING_SOURCE, entry.line,
                      entry.source + " lies on disk " + std::to_string(disk) + ", but disk " +
                          std::to_string(inDrive_) +
                          " is in the drive: the extractor asks for no other disk");
        return false;
    }
    return true;
}

// The version rule for `name` against the system directory as the run has it
// by then: the sweep meets what the run-time refresh copied there.
// The version rule's decision for `name` in the system directory; a folder
// of that name there takes no copy, and the tool shows its warning box.
void EntryChecker::Decide(const std::string& name, int line, bool runtime, SystemDecision& out)
{
    std::string key = ComparablePath(name);
    InstalledFile installed;
    auto known = refreshed_.find(key);
    if (known != refreshed_.end())
        installed = known->second;
    else
        ReadInstalledFile(Join(folders_.system, name).c_str(), installed);
    DecideSystemCopy(expandPath_.c_str(), installed, out);
    DWORD attributes = GetFileAttributesA(Join(folders_.system, name).c_str());
    if (out.decision != DECISION_KEEP && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        findings_.Add(FOUND_SYSTEM_DLL_NOT_WRITABLE, line,
                      name +
                          " in the system directory is a folder; the tool's copy fails there "
                          "and it shows a box");
        return;
    }
    if (runtime && out.decision != DECISION_KEEP)
        refreshed_[key] = InstalledFile{TRUE, out.newHasVersion, out.newVersion};
}

bool EntryChecker::ExpandSource(int line, const std::string& name, const std::string& path,
                                PlanEntry& planned)
{
    DWORD size = 0;
    LONG copied = 0;
    int probe = ProbeSource(path.c_str(), expandPath_.c_str(), &size, &copied);
    if (probe == PROBE_SCRATCH_FAILED) {
        trouble_ = "cannot write the scratch copy " + expandPath_ + " of " + name +
                   " (a full or read-only scratch folder)";
        return false;
    }
    if (probe == PROBE_DAMAGED) {
        findings_.Add(FOUND_DAMAGED_COMPRESSED, line,
                      name + " has a damaged compressed header; the tool refuses it");
        return false;
    }
    if (probe == PROBE_SHORT) {
        findings_.Add(FOUND_DAMAGED_COMPRESSED, line,
                      name + " does not expand in full: its header names " + std::to_string(size) +
                          " bytes, LZ32 gives " +
                          (copied < 0 ? "error " + std::to_string(copied)
                                      : std::to_string(copied) + " bytes"));
        return false;
    }
    planned.kind = probe == PROBE_SZDD ? KIND_SZDD : KIND_PLAIN;
    planned.sizeKnown = true;
    planned.size = size;
    return true;
}

void EntryChecker::CheckRuntimeDll(UINT packedId, UINT unpackedId, std::vector<PlanEntry>& plan)
{
    std::string packed = LoadName(packedId);
    std::string unpacked = LoadName(unpackedId);
    std::string probePath = Join(folders_.medium, packed);
    if (!FileExists(probePath.c_str())) {
        findings_.Add(FOUND_RUNTIME_DLL_MISSING, 0,
                      packed + " is not on the medium, so the tool leaves " + unpacked +
                          " of the system directory as it is");
        return;
    }
    PlanEntry planned{"runtime", 0, packed, unpacked, KIND_PLAIN, false, 0, true, {}, false, {}};
    if (PathFits(findings_, 0, "source", probePath, LZ_PATH_LIMIT, WHY_LZ32) &&
        ExpandSource(0, packed, probePath, planned)) {
        Decide(unpacked, 0, true, planned.system);
        plan.push_back(planned);
    }
    DeleteFileA(expandPath_.c_str());
}

bool EntryChecker::CheckSource(const Entry& entry, const std::string& sourcePath)
{
    if (entry.source.empty()) {
        findings_.Add(FOUND_MISSING_SOURCE, entry.line, "the line names no source file");
        return false;
    }
    if (!PathFits(findings_, entry.line, "source", sourcePath, PATH_LIMIT, WHY_TOOL))
        return false;
    int kind = PathKind(sourcePath);
    if (kind == PATH_IS_OTHER) {
        findings_.Add(FOUND_NOT_A_FILE, entry.line,
                      entry.source + " on the medium is not a regular file (a FIFO or a device)");
        return false;
    }
    if (kind != PATH_IS_FILE || !FileExists(sourcePath.c_str())) {
        findings_.Add(
            FOUND_MISSING_SOURCE, entry.line,
            entry.source + (folders_.disks.size() < 2 ? " is not on the medium"
                                                      : " is not on any disk of the set"));
        return false;
    }
    return true;
}

// The medium's extractor, loaded the first time it is asked about.
int EntryChecker::ExtractorState()
{
    if (!extractorLooked_) {
        std::string library = LoadName(IDS_EXTRACTOR_DLL);
        LoadWithoutWaiting(folders_.medium, library, libraryDir_, extractor_);
        extractorLooked_ = true;
        if (extractor_.state == EXTRACTOR_OTHER_BUILD)
            findings_.Add(FOUND_OTHER_BUILD_EXTRACTOR, 0, library + " is " + OTHER_BUILD_ADVICE);
    }
    return extractor_.state;
}

// The tool looks at the extractor before anything else of an archive entry:
// without one it shows its box, whatever else is wrong with the entry.
bool EntryChecker::ExtractorReady(const Entry& entry)
{
    std::string library = LoadName(IDS_EXTRACTOR_DLL);
    if (!folders_.dest.empty() && ExtractorState() != EXTRACTOR_MISSING &&
        ComparablePath(Join(folders_.dest, library)) ==
            ComparablePath(Join(folders_.medium, library))) {
        // The tool loads its copy in the destination; with the medium as
        // the destination that copy is made onto itself, which fails.
        findings_.Add(FOUND_NO_EXTRACTOR, entry.line,
                      entry.source + " needs " + library +
                          ", which the tool copies onto itself in a destination that is the "
                          "medium: the copy fails and it is not loaded");
        return false;
    }
    switch (ExtractorState()) {
    case EXTRACTOR_MISSING:
        findings_.Add(FOUND_NO_EXTRACTOR, entry.line,
                      entry.source + " needs " + library + ", which is not on the medium");
        return false;
    case EXTRACTOR_NOT_LOADED:
        findings_.Add(FOUND_NO_EXTRACTOR, entry.line,
                      entry.source + " needs " + library + ", which does not load");
        return false;
    case EXTRACTOR_NO_ENTRY:
        findings_.Add(
            FOUND_NO_EXTRACTOR, entry.line,
            entry.source + " needs " + library + ", which has no " + EXTRACTOR_ENTRY_NAME);
        return false;
    default: return true;
    }
}

bool EntryChecker::CheckArchiveEntry(const Entry& entry, PlanEntry& planned)
{
    if (!ExtractorReady(entry))
        return false;
    std::string sourcePath;
    if (!FindSource(entry, false, sourcePath) || !CheckSource(entry, sourcePath))
        return false;
    std::string reason;
    int read = ReadArchiveMembers(sourcePath, planned.members, reason);
    if (read == ARCHIVE_READ_DAMAGED) {
        findings_.Add(FOUND_DAMAGED_ARCHIVE, entry.line, reason);
        return false;
    }
    // An LSZ archive is the project's reader's to judge; another format,
    // the extractor's, asked only to check it.
    planned.membersKnown = read == ARCHIVE_READ_LSZ;
    if (planned.membersKnown && !folders_.dest.empty()) {
        // The extractor writes each member into the destination directory,
        // and cannot write over itself there.
        std::string library = LoadName(IDS_EXTRACTOR_DLL);
        for (const ArchiveMemberInfo& member : planned.members)
            if (ComparablePath(member.name) == ComparablePath(library)) {
                findings_.Add(FOUND_TARGET_NOT_WRITABLE, entry.line,
                              entry.source + " holds " + member.name +
                                  ", the extractor library loaded from the destination "
                                  "directory; the extractor cannot write it there and "
                                  "extracts nothing");
                return false;
            }
    }
    if (planned.membersKnown || extractor_.state == EXTRACTOR_OTHER_BUILD)
        return true;
    std::string boxText;
    if (!CheckArchiveWithoutWaiting(extractor_, FolderPart(sourcePath), archiveOutDir_,
                                    entry.source, boxText)) {
        findings_.Add(
            FOUND_LSZ_REFUSED, entry.line,
            LoadName(IDS_EXTRACTOR_DLL) + " refuses " + entry.source + " when asked to check it" +
                (boxText.empty() ? "" : " (its box, closed by lstcheck: " + boxText + ")"));
        return false;
    }
    return true;
}

// What the platform does with a file of the target's last name in an empty
// folder, as the tool's write does it: a file appears, a device takes the
// write and leaves none, or the open fails. On Windows the tool has no
// console, so the console's names fail for it whatever lstcheck's own
// console does; natively the layer answers both programs alike.
int EntryChecker::ProbeTargetName(const std::string& target)
{
    std::string name = LastComponent(target);
#ifdef _WIN32
    if (IsConsoleName(name))
        return TARGET_REFUSED;
#endif
    HANDLE file = CreateFileA(Join(sweepDir_, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return TARGET_REFUSED;
    CloseHandle(file);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(Join(sweepDir_, "*").c_str(), &found);
    bool created = false;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string entry = found.cFileName;
            if (entry != "." && entry != "..") {
                created = true;
                DeleteFileA(Join(sweepDir_, entry).c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return created ? TARGET_FILE : TARGET_DEVICE;
}

bool EntryChecker::CheckTarget(const Entry& entry, const std::string& sourcePath,
                               PlanEntry& planned)
{
    if (entry.target.empty()) {
        findings_.Add(FOUND_NO_TARGET, entry.line,
                      "the line names no target, so the tool has no file to write");
        return false;
    }
    if (folders_.destMissing)
        return false;  // reported once, for the whole list
    char refused = RefusedTargetChar(entry.target);
    if (refused != '\0') {
        findings_.Add(FOUND_BAD_TARGET_NAME, entry.line,
                      entry.target + " holds " + CharName(refused) +
                          ", which Windows refuses in a file name; the tool cannot write it");
        return false;
    }
    if (IsRootedTarget(entry.target))
        findings_.Add(FOUND_BAD_TARGET_NAME, entry.line,
                      entry.target +
                          " starts at a root; the tool joins it to the destination directory "
                          "and writes it there");
    if (!IsBelowFolder(Join(DestOrPlaceholder(), entry.target), DestOrPlaceholder()))
        findings_.Add(FOUND_TARGET_OUTSIDE_DEST, entry.line,
                      entry.target +
                          " leads out of the destination directory; the tool writes "
                          "it there all the same");
    if (!CheckTargetInDest(entry, sourcePath))
        return false;
    if (!IsDeviceName(entry.target))
        return true;
    int device = ProbeTargetName(entry.target);
    if (device == TARGET_REFUSED) {
        findings_.Add(FOUND_DEVICE_NAME, entry.line,
                      "Windows takes " + entry.target +
                          " for a device, which refuses the tool's write: a box, and the pass "
                          "stops");
        return false;
    }
    findings_.Add(FOUND_DEVICE_NAME, entry.line,
                  "Windows takes " + entry.target + " for a device, not a file" +
                      (device == TARGET_DEVICE ? ": the tool writes into it and installs nothing"
                                               : "; here the platform writes it as a file"));
    if (device == TARGET_DEVICE)
        planned.kind = KIND_DEVICE;
    return true;
}

// With --dest: the target's path there, its folder, and whether it is the
// source itself.
bool EntryChecker::CheckTargetInDest(const Entry& entry, const std::string& sourcePath)
{
    if (folders_.dest.empty())
        return true;
    std::string destPath = Join(folders_.dest, entry.target);
    if (IsDeviceName(entry.target)) {
        // A device is opened by its own name.
        if (!PathFits(findings_, entry.line, "target", destPath, LZ_PATH_LIMIT, WHY_LZ32))
            return false;
    } else if (!PathFits(findings_, entry.line, "target", destPath, PATH_LIMIT, WHY_TOOL) ||
               !PathFits(findings_, entry.line, "temporary file", TempPathBeside(destPath),
                         LZ_PATH_LIMIT, WHY_LZ32)) {
        // A file is expanded into a temporary file beside it, which LZ32
        // opens, and then renamed to the target's path.
        return false;
    }
    std::string folder = FolderPart(destPath);
    if (PathKind(folder) != PATH_IS_FOLDER) {
        findings_.Add(FOUND_TARGET_FOLDER_MISSING, entry.line,
                      entry.target + " lies in " + folder +
                          ", which is no folder; the tool creates none, so it cannot write it");
        return false;
    }
    if (!IsDeviceName(entry.target) && !TargetWritable(entry, destPath))
        return false;
    if (ComparablePath(destPath) == ComparablePath(sourcePath))
        findings_.Add(
            FOUND_TARGET_IS_SOURCE, entry.line,
            entry.target + " is the source file itself; the tool writes it over itself, whole");
    return true;
}

// What stands at the target's path already: the tool refuses to write over a
// read-only file, cannot put a file where a folder is (SUB\, or ... for the
// destination itself), and cannot replace the extractor it has loaded from
// the destination. Each gives "Invalid destination file handle.".
bool EntryChecker::TargetWritable(const Entry& entry, const std::string& destPath)
{
    DWORD attributes = GetFileAttributesA(destPath.c_str());
    const char* why = NULL;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        why = "is a folder";
    else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        why = "is a read-only file";
    else if (ComparablePath(destPath) ==
                 ComparablePath(Join(folders_.dest, LoadName(IDS_EXTRACTOR_DLL))) &&
             ExtractorState() == EXTRACTOR_READY)
        why = "is the extractor library the tool has loaded from there";
    if (why == NULL)
        return true;
    findings_.Add(
        FOUND_TARGET_NOT_WRITABLE, entry.line,
        entry.target + " in the destination directory " + why + "; the tool cannot write it there");
    return false;
}

// Whether MFC*.DLL, as the platform matches it, finds a file of that name.
bool EntryChecker::SweepTakes(const std::string& target)
{
    std::string probe = Join(sweepDir_, target);
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return true;  // no name to test: nothing said
    CloseHandle(file);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(Join(sweepDir_, MFC_DLL_PATTERN).c_str(), &found);
    bool matched = search != INVALID_HANDLE_VALUE;
    if (matched)
        FindClose(search);
    DeleteFileA(probe.c_str());
    return matched;
}

bool EntryChecker::CheckEntryOnDisk(const Entry& entry, PlanEntry& planned)
{
    planned = PlanEntry{entry.pass == PASS_MFCDLL ? "mfcdll" : "files",
                        entry.line,
                        entry.source,
                        entry.target,
                        KIND_PLAIN,
                        false,
                        0,
                        false,
                        {},
                        false,
                        {}};
    if (!entry.fits) {
        findings_.Add(FOUND_NAME_TOO_LONG, entry.line,
                      "a name on the line is longer than 255 characters, the most the Files "
                      "pass takes; the pass stops here");
        return false;
    }
    if (IsExtractorEntry(entry.source.c_str())) {
        planned.kind = KIND_LSZ;
        return CheckArchiveEntry(entry, planned);
    }

    // The tool opens the source first: a missing one fails the entry whatever
    // its target.
    std::string sourcePath;
    FindSource(entry, true, sourcePath);
    if (!CheckSource(entry, sourcePath) ||
        !PathFits(findings_, entry.line, "source", sourcePath, LZ_PATH_LIMIT, WHY_LZ32))
        return false;
    bool targetOk = CheckTarget(entry, sourcePath, planned);
    bool device = planned.kind == std::string(KIND_DEVICE);
    bool installs = targetOk && ExpandSource(entry.line, entry.source, sourcePath, planned);
    if (device) {
        // The source is still read and its damage still fails the entry.
        planned.kind = KIND_DEVICE;
        planned.size = 0;
        DeleteFileA(expandPath_.c_str());
        return installs;
    }
    if (entry.pass == PASS_MFCDLL && targetOk && !IsDeviceName(entry.target)) {
        if (entry.target.find_first_of("\\/") != std::string::npos)
            findings_.Add(FOUND_MFCDLL_NOT_SWEPT, entry.line,
                          entry.target +
                              " lies in a folder below the destination directory, "
                              "which the sweep does not search");
        else if (!SweepTakes(entry.target))
            findings_.Add(FOUND_MFCDLL_NOT_SWEPT, entry.line,
                          entry.target + " does not match " MFC_DLL_PATTERN
                                         ", so the sweep leaves it in the destination directory");
        else if (installs) {
            planned.toSystem = true;
            Decide(entry.target, entry.line, false, planned.system);
        }
    }
    DeleteFileA(expandPath_.c_str());
    return installs;
}

void CheckDuplicateTargets(const std::vector<Entry>& entries, Findings& findings)
{
    std::unordered_map<std::string, int> firstLine;
    for (const Entry& entry : entries) {
        if (!entry.fits || entry.target.empty() || IsExtractorEntry(entry.source.c_str()))
            continue;
        auto known = firstLine.emplace(ComparablePath(entry.target), entry.line);
        if (!known.second)
            findings.Add(FOUND_DUPLICATE_TARGET, entry.line,
                         entry.target + " is written by line " +
                             std::to_string(known.first->second) + " too");
    }
}

// Installs a pass's entries in order up to the first that fails.
void PlanPass(EntryChecker& checker, const std::vector<Entry>& entries, Pass pass,
              std::vector<PlanEntry>& plan)
{
    bool failed = false;
    size_t first = plan.size();
    for (const Entry& entry : entries) {
        if (entry.pass != pass || !checker.Trouble().empty())
            continue;
        PlanEntry planned;
        bool installs = checker.CheckEntry(entry, planned);
        if (!failed && installs)
            plan.push_back(planned);
        failed = failed || !installs;
    }
    // A failed MFCDLL pass ends before its sweep; the sweep offers what the
    // last entry of a name left in the destination directory.
    std::unordered_map<std::string, size_t> lastOfName;
    for (size_t i = first; i < plan.size(); ++i) {
        auto known = lastOfName.emplace(ComparablePath(plan[i].target), i);
        if (!known.second) {
            plan[known.first->second].toSystem = false;
            known.first->second = i;
        }
        if (failed)
            plan[i].toSystem = false;
    }
}

}  // namespace

bool CheckList(const std::vector<ListPiece>& pieces, const CheckFolders& folders,
               Findings& findings, std::vector<PlanEntry>& plan, std::string& trouble)
{
    CheckLineShapes(pieces, findings);

    std::vector<Entry> entries;
    CollectEntries(pieces, findings, entries);

    EntryChecker checker(folders, findings);
    if (!folders.destMissing) {
        checker.CheckRuntimeDll(IDS_MFC30_PACKED, IDS_MFC30_DLL, plan);
        checker.CheckRuntimeDll(IDS_MSVCRT20_PACKED, IDS_MSVCRT20_DLL, plan);
    }
    PlanPass(checker, entries, PASS_MFCDLL, plan);
    PlanPass(checker, entries, PASS_FILES, plan);
    trouble = checker.Trouble();
    if (!trouble.empty())
        return false;

    std::vector<Entry> byLine = entries;
    std::stable_sort(byLine.begin(), byLine.end(),
                     [](const Entry& a, const Entry& b) { return a.line < b.line; });
    CheckDuplicateTargets(byLine, findings);
    return true;
}
