/*
 * Decides what each source file becomes on the medium. PlanMedium walks the source folder in
 * sorted order, lets the archives take their members first, turns the remaining top-level files
 * into entries and sorts the result for the list. AddToolFiles must run afterwards, since it adds
 * the medium's own files and then compares all names. Problems are added to a shared list of
 * refusals and the work mostly goes on, so that one run can report many of them; a plan with
 * refusals must not be built.
 */
#include "medium_plan.h"

#include <dirent.h>
#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>

#include "medium_names.h"
#include "szdd_pack.h"
#include "winrules/win_names.h"

namespace {

struct SourceFile {
    std::string relative;  // below the source folder, '/' between folders
    std::string host;
    std::string ansi;  // its own name in Windows-1252
};

bool Matches(const std::string& glob, const std::string& relative)
{
    return fnmatch(glob.c_str(), relative.c_str(), FNM_PATHNAME | FNM_CASEFOLD) == 0;
}

bool MatchesAny(const std::vector<std::string>& globs, const std::string& relative)
{
    for (const std::string& glob : globs)
        if (Matches(glob, relative))
            return true;
    return false;
}

// Every regular file below `host`, sorted by path; what is neither a file
// nor a folder is refused.
void Walk(const std::string& host, const std::string& relative, std::vector<SourceFile>& files,
          std::vector<std::string>& refusals)
{
    DIR* dir = opendir(host.c_str());
    if (dir == NULL) {
        refusals.push_back("cannot read the folder " + host);
        return;
    }
    // readdir gives names in no fixed order, so they are sorted to make the same source give the
    // same plan. Collecting them first also lets the folder be closed before the walk goes deeper.
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = host + "/" + name;
        std::string below = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        // stat follows links, so a link to a file is taken as that file, and a dangling link is
        // refused as unreadable.
        if (stat(path.c_str(), &st) != 0) {
            refusals.push_back("cannot read " + path);
        } else if (S_ISDIR(st.st_mode)) {
            Walk(path, below, files, refusals);
        } else if (!S_ISREG(st.st_mode)) {
            refusals.push_back(path + " is not a regular file");
        } else {
            // The Windows-1252 name stays empty until PlanMedium has checked it.
            files.push_back(SourceFile{below, path, std::string()});
        }
    }
}

bool IsSzddFile(const std::string& host)
{
    FILE* file = fopen(host.c_str(), "rb");
    // A file that cannot be opened counts as not compressed here and adds no refusal.
    if (file == NULL)
        return false;
    uint8_t head[SZDD_SIGNATURE_SIZE];
    // A file shorter than the signature gives a smaller count, which is passed on so that only
    // bytes really read are looked at.
    size_t got = fread(head, 1, sizeof(head), file);
    fclose(file);
    return ReadSzddHeader(head, got).signature;
}

// Checks the name Windows will see; false with a refusal.
bool NameWindowsHolds(const std::string& name, const std::string& shown, std::string& ansi,
                      std::vector<std::string>& refusals)
{
    if (!Utf8ToAnsi(name, ansi)) {
        refusals.push_back(shown + ": the name has a character outside Windows-1252");
        return false;
    }
    if (const char* why = WhyNotWindowsName(ansi)) {
        refusals.push_back(shown + ": Windows cannot hold this name: " + why);
        return false;
    }
    return true;
}

// Returns the index shared by the packed and unpacked names, or -1 for an ordinary file.
int RuntimeIndex(const std::string& ansi, const RuntimeNames& runtime)
{
    for (int i = 0; i < 2; ++i)
        if (SameWindowsName(ansi.c_str(), runtime.unpacked[i].c_str()))
            return i;
    return -1;
}

// Settles how one file is stored. The run-time DLLs are tested first and so win over --plain and
// --mfcdll: they are always compressed and never listed. Of the others, --plain decides the
// storage and --mfcdll the section, independently of each other.
MediumFile FileEntry(const SourceFile& file, const MediumOptions& options,
                     const RuntimeNames& runtime)
{
    MediumFile out;
    out.source = file.host;
    out.target = file.ansi;
    out.section =
        MatchesAny(options.mfcdll, file.relative) ? MediumSection::MfcDll : MediumSection::Files;
    int runtimeIndex = RuntimeIndex(file.ansi, runtime);
    if (runtimeIndex >= 0) {
        out.kind = MediumKind::Packed;
        out.section = MediumSection::None;
        // Called only for the replaced letter; the packed name itself comes from the tool's string
        // table, where the tool's own names for these DLLs are kept.
        SzddPackedName(file.ansi, &out.missing);
        out.name = runtime.packed[runtimeIndex];
    } else if (MatchesAny(options.plain, file.relative)) {
        out.kind = MediumKind::Copied;
        out.name = UpperAnsi(file.ansi);
    } else {
        out.kind = MediumKind::Packed;
        // README.TXT, for example, becomes README.TX_ and the T it lost is kept in `missing`.
        out.name = UpperAnsi(SzddPackedName(file.ansi, &out.missing));
    }
    return out;
}

// Sort key for the list's order: plain and compressed [Files] entries 0, archives 1, [MFCDLL]
// entries 2, unlisted run-time DLLs 3.
int SectionRank(const MediumFile& file)
{
    if (file.section == MediumSection::Files)
        return file.kind == MediumKind::Archive ? 1 : 0;
    return file.section == MediumSection::MfcDll ? 2 : 3;
}

}  // namespace

RuntimeNames ToolRuntimeNames()
{
    // Ids 8/9 and 16/17 of the tool's string table.
    return RuntimeNames{{ToolText(8), ToolText(16)}, {ToolText(9), ToolText(17)}};
}

void PlanMedium(const MediumOptions& options, std::vector<MediumFile>& files,
                std::vector<std::string>& refusals)
{
    struct stat st;
    if (stat(options.sourceDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        refusals.push_back(options.sourceDir + " is not a folder");
        // Without a source folder there is nothing more to plan, so this refusal ends the work.
        return;
    }
    std::vector<SourceFile> sources;
    Walk(options.sourceDir, "", sources, refusals);
    RuntimeNames runtime = ToolRuntimeNames();

    std::vector<MediumFile> archives;
    for (const LszOption& lsz : options.lsz) {
        MediumFile archive;
        archive.kind = MediumKind::Archive;
        archive.section = MediumSection::Files;
        if (NameWindowsHolds(lsz.archive, "--lsz " + lsz.archive, archive.name, refusals))
            archive.name = UpperAnsi(archive.name);
        // The name is already upper-cased, so "data.lsz" passes. The text may stand anywhere in
        // the name, not just at its end.
        if (archive.name.find(".LSZ") == std::string::npos)
            refusals.push_back("--lsz " + lsz.archive +
                               ": the tool hands only names with .LSZ in them to the extractor");
        // Added even after a refusal, so that archives[i] keeps belonging to options.lsz[i]; the
        // loops below rely on the shared index.
        archives.push_back(archive);
    }

    std::vector<std::string> refusedFolders;
    for (SourceFile& file : sources) {
        std::string shown = options.sourceDir + "/" + file.relative;
        std::string base = file.relative.substr(file.relative.find_last_of('/') + 1);
        // A file with an unusable name is skipped, and the rest are still examined.
        if (!NameWindowsHolds(base, shown, file.ansi, refusals))
            continue;
        if (!MatchesAny(options.plain, file.relative) && IsSzddFile(file.host))
            refusals.push_back(shown + " is already compressed (SZDD); --plain " + file.relative +
                               " stores it as it is");
        size_t taker = 0;
        // The first --lsz option whose glob matches takes the file. With A.LSZ=*.TXT before
        // B.LSZ=*, a readme.txt goes into A.LSZ only.
        while (taker < options.lsz.size() && !Matches(options.lsz[taker].glob, file.relative))
            ++taker;
        if (taker < options.lsz.size()) {
            archives[taker].members.push_back(LszSource{file.host, LszMemberName(file.ansi)});
            continue;
        }
        // A file still left in a subfolder cannot be placed, as the medium has no folders for it.
        // The first slash gives the top folder, so help/a/x.txt and help/b.txt lead to a single
        // refusal for "help", naming the file met first.
        size_t slash = file.relative.find('/');
        if (slash != std::string::npos) {
            std::string folder = options.sourceDir + "/" + file.relative.substr(0, slash);
            if (std::find(refusedFolders.begin(), refusedFolders.end(), folder) ==
                refusedFolders.end()) {
                refusedFolders.push_back(folder);
                refusals.push_back(folder +
                                   " is a folder: only an --lsz archive may take its files (" +
                                   file.relative + " is not taken)");
            }
            continue;
        }
        files.push_back(FileEntry(file, options, runtime));
    }
    // An archive without members is refused instead of being added; its glob has matched nothing
    // that an earlier option had not taken.
    for (size_t i = 0; i < archives.size(); ++i) {
        if (archives[i].members.empty())
            refusals.push_back("--lsz " + options.lsz[i].archive + "=" + options.lsz[i].glob +
                               " takes no file");
        else
            files.push_back(archives[i]);
    }
    // The sort has to be stable: two archives compare as equal, so they stay in the order they
    // were added. Other entries of one rank are ordered by the bytes of their names.
    std::stable_sort(files.begin(), files.end(), [](const MediumFile& a, const MediumFile& b) {
        int rankA = SectionRank(a), rankB = SectionRank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return rankA != 1 && a.name < b.name;  // archives keep their options' order
    });
}

void AddToolFiles(const std::string& toolName, const std::string& toolSource,
                  const std::string& extractorSource, std::vector<MediumFile>& files,
                  std::vector<std::string>& refusals)
{
    MediumFile tool;
    tool.name = toolName;
    tool.source = toolSource;
    tool.kind = MediumKind::Tool;
    tool.section = MediumSection::None;
    files.push_back(tool);
    if (HasArchive(files)) {
        // Copied from the tool's entry to take over its empty section, which keeps it out of the
        // list; the list's own entry below is made the same way.
        MediumFile extractor = tool;
        extractor.name = ToolText(1);
        extractor.source = extractorSource;
        extractor.kind = MediumKind::Extractor;
        files.push_back(extractor);
    }
    MediumFile list = tool;
    list.name = "SETUP.LST";
    // The list is made from the plan, not from a host file, so the copied path is cleared.
    list.source.clear();
    list.kind = MediumKind::List;
    files.push_back(list);

    // Each name is compared with all earlier ones, after the medium's own files have joined.
    // README.TXT and README.TXA clash because both pack to README.TX_, and a plain SETUP.LST
    // clashes with the list itself.
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!SameWindowsName(files[i].name.c_str(), files[j].name.c_str()))
                continue;
            // Source files are named by their host path, which tells the user what to rename;
            // archives and the medium's own files are named as they appear there.
            auto from = [](const MediumFile& f) {
                return f.kind == MediumKind::Packed || f.kind == MediumKind::Copied
                           ? f.source
                           : "the medium's own " + AnsiToUtf8(f.name);
            };
            refusals.push_back(from(files[j]) + " and " + from(files[i]) + " both give " +
                               AnsiToUtf8(files[i].name));
        }
    }
}

bool HasArchive(const std::vector<MediumFile>& files)
{
    for (const MediumFile& file : files)
        if (file.kind == MediumKind::Archive)
            return true;
    return false;
}
