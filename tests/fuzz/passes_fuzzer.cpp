// The whole run on a list file and a small medium made from the input: the
// run-time refresh, the MFCDLL pass with its sweep into the system
// directory, and the Files pass, in process on the target's own prefix.
//
// The input is the list file up to its first NUL byte; after it come the
// contents of the files its entries name, each a length byte and that many
// bytes, given to the entries' source names in the order the lines come.
// The medium also holds a plain file, a compressed one, a damaged one and
// DLLs with versions, for entries to name.
//
// Checks: no crash; nothing written anywhere but the destination and the
// system directory (the prefix's named-mutex files aside, which are the
// layer's kernel objects); no temporary file left. A target that ".."
// leads out of the destination is written where it leads, as lstcheck's
// target-outside-dest warning says (docs/lstcheck.md): a file of its name
// is let pass outside.
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "listfile/files_pass.h"
#include "listfile/list_entry.h"
#include "listfile/list_file.h"
#include "listfile/mfcdll_pass.h"
#include "messages/process_handles.h"
#include "sysdll/runtime_refresh.h"
#include "test_boxes.h"
#include "test_media.h"
#include "winrules/win_names.h"

namespace {

namespace fs = std::filesystem;

using test_support::Packed;

std::string Dll(const char* version)
{
    return test_support::DllWithVersion(version);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

struct Medium {
    fs::path src, dest, system, prefix;
    std::map<std::string, std::string> fixed;           // on the medium
    std::map<std::string, std::string> systemBaseline;  // in the system directory
};

const Medium& Setup()
{
    static const Medium medium = [] {
        Medium m;
        const test_support::ScratchDir& drive = fuzz::Drive();
        drive.MakeSubdir("SRC");
        drive.MakeSubdir("DEST");
        m.src = drive.Host("SRC");
        m.dest = drive.Host("DEST");
        m.prefix = test_support::NativePrefix();
        m.system = m.prefix / "drive_c/windows/system32";
        fs::create_directories(m.system);
        std::string text = "plain text on the medium\r\n";
        m.fixed = {
            {"A.TXT", text},
            {"B.TX_", Packed(text + text + text)},
            {"D.TX_", Packed(text).substr(0, 20)},  // data cut short
            {"MFC30.DL_", Packed(Dll("3.1.0.0"))},
            {"MFCNEW.DLL", Dll("2.0.0.0")},
            {"MFCOLD.DLL", Dll("0.9.0.0")},
        };
        m.systemBaseline = {{"MFC30.DLL", Dll("3.0.0.0")},
                            {"MFCNEW.DLL", Dll("1.0.0.0")},
                            {"MFCOLD.DLL", Dll("1.0.0.0")}};
        return m;
    }();
    return medium;
}

// A source name the target may create on the medium: a plain name of the
// folder itself, no device, never the extractor library (a library the
// input wrote would be loaded and run).
bool IsMediumName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || name == "ZADIVEVU.DLL" ||
        IsWindowsDeviceName(name.c_str()) ||
        TrimmedNameLength(name.c_str(), name.size()) != name.size())
        return false;
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || IsForbiddenNameChar(c) || c == '/')
            return false;
    return true;
}

// Whether a part of `target` is ".." (trailing dots and blanks aside).
bool ClimbsOut(const std::string& target)
{
    size_t start = 0;
    for (;;) {
        size_t end = target.find_first_of("\\/", start);
        std::string part = target.substr(start, end == std::string::npos ? end : end - start);
        if (part.find("..") != std::string::npos &&
            TrimmedNameLength(part.c_str(), part.size()) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// The source names of the list's lines that are not headers, in order, and
// the names their targets end in (upper-cased).
std::vector<std::string> SourceNames(const std::string& listWin, std::set<std::string>* targets,
                                     std::set<std::string>* climbers)
{
    std::vector<std::string> names;
    ListFile list;
    if (!OpenListFile(list, listWin.c_str()))
        return names;
    CHAR line[MAX_PATH];
    while (ReadListLine(list, line)) {
        if (IsHeaderLine(line, "[Params]") || IsHeaderLine(line, "[Files]") ||
            IsHeaderLine(line, "[MFCDLL]"))
            continue;
        ListEntry<MAX_PATH> entry;
        ParseListEntry(line, entry);
        names.push_back(entry.source);
        std::string target = entry.target;
        size_t slash = target.find_last_of("\\/");
        std::string name = Upper(slash == std::string::npos ? target : target.substr(slash + 1));
        targets->insert(name);
        if (ClimbsOut(target))
            climbers->insert(name);
    }
    CloseListFile(list);
    return names;
}

struct FileState {
    uintmax_t size;
    int64_t modified;
    bool operator==(const FileState& other) const
    {
        return size == other.size && modified == other.modified;
    }
};

// Every file and folder under the drive and the prefix but the destination,
// the system directory and the mutexes, with its size and time.
std::map<std::string, FileState> Snapshot(const Medium& m)
{
    std::map<std::string, FileState> found;
    const fs::path roots[] = {fuzz::Drive().Host(), m.prefix};
    for (const fs::path& root : roots) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
             it != end; it.increment(error)) {
            const fs::path& p = it->path();
            if (p == m.dest || p == m.system || p == m.prefix / "mutexes" ||
                p == m.prefix / "dosdevices") {
                it.disable_recursion_pending();
                continue;
            }
            struct stat st;
            if (lstat(p.c_str(), &st) != 0)
                continue;
            found[p.string()] = {
                S_ISDIR(st.st_mode) ? 0 : (uintmax_t)st.st_size,
                S_ISDIR(st.st_mode) ? 0
                                    : (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
        }
    }
    return found;
}

// A name the run's temporary files have, and no entry's target.
bool IsTemporaryName(std::string name, const std::set<std::string>& targets)
{
    name = Upper(name);
    return targets.count(name) == 0 && name.size() > 4 &&
           (name.rfind("LST", 0) == 0 || name.rfind("LSZ", 0) == 0) &&
           name.compare(name.size() - 4, 4, ".TMP") == 0;
}

void CheckNoTemporaryFile(const fs::path& folder, const std::set<std::string>& targets)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error))
        FUZZ_CHECK(!IsTemporaryName(it->path().filename().string(), targets),
                   "temporary file left");
}

void Reset(const Medium& m)
{
    std::error_code error;
    for (const fs::path& folder : {m.src, m.dest, m.system}) {
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
    }
    for (const auto& file : m.fixed)
        test_support::WriteHostFile(m.src / file.first, file.second);
    for (const auto& file : m.systemBaseline)
        test_support::WriteHostFile(m.system / file.first, file.second);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_hInstance = GetModuleHandleA(NULL);
    Reset(Setup());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Medium& m = Setup();
    Reset(m);
    const uint8_t* end = data + size;
    const uint8_t* listEnd = (const uint8_t*)memchr(data, 0, size);
    if (listEnd == NULL)
        listEnd = end;
    test_support::WriteHostFile(m.src / "SETUP.LST", test_support::Bytes(data, listEnd));

    const test_support::ScratchDir& drive = fuzz::Drive();
    const std::string src = drive.Win("SRC"), dest = drive.Win("DEST");
    const std::string list = drive.Win("SRC\\SETUP.LST");
    const uint8_t* pool = listEnd < end ? listEnd + 1 : end;
    std::set<std::string> targets, climbers;
    for (const std::string& name : SourceNames(list, &targets, &climbers)) {
        if (pool >= end)
            break;
        size_t length = *pool++;
        if (length > (size_t)(end - pool))
            length = (size_t)(end - pool);
        if (IsMediumName(name))
            test_support::WriteHostFile(m.src / name, test_support::Bytes(pool, pool + length));
        pool += length;
    }

    std::map<std::string, FileState> before = Snapshot(m);
    PrepareRuntime(src.c_str(), dest.c_str());
    ProcessMfcDllSection(list.c_str(), src.c_str(), dest.c_str());
    ProcessFilesSection(list.c_str(), src.c_str(), dest.c_str());
    std::map<std::string, FileState> after = Snapshot(m);

    for (const auto& file : after) {
        auto was = before.find(file.first);
        if (climbers.count(Upper(fs::path(file.first).filename().string())) != 0)
            continue;
        if (was == before.end() || !(was->second == file.second)) {
            fprintf(stderr, "written outside the destination: %s\n", file.first.c_str());
            FUZZ_CHECK(false, "a file written outside the destination and the system directory");
        }
    }
    for (const auto& file : before)
        FUZZ_CHECK(after.count(file.first) != 0 ||
                       climbers.count(Upper(fs::path(file.first).filename().string())) != 0,
                   "a file removed outside the destination");
    CheckNoTemporaryFile(m.dest, targets);
    CheckNoTemporaryFile(m.system, targets);
    return 0;
}
