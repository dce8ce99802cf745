// The core's answers to faults that a plain run does not meet: paths that
// do not fit MAX_PATH, folders that take no new file, LZ32 answers the
// layer gives only through its seam, version records that cannot be read,
// a list file that fails after its probe or in its middle. Each case is
// judged by what the user sees (the boxes) and what is left on disk.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "expand/expand_file.h"
#include "expand/extractor.h"
#include "fault_plan.h"
#include "listfile/files_pass.h"
#include "listfile/mfcdll_pass.h"
#include "messages/process_handles.h"
#include "scratch_dir.h"
#include "sysdll/runtime_refresh.h"
#include "sysdll/version_rule.h"
#include "test_boxes.h"
#include "test_media.h"

namespace {

namespace fs = std::filesystem;
using test_support::Packed;
using test_support::ScratchDir;
using test_support::TemporaryFiles;

const std::string kOld = "installed before the run\r\n";
const std::string kNew = "the medium's copy\r\n";

std::string Dll(const char* version)
{
    return test_support::DllWithVersion(version);
}

// Opens of host paths that contain `part` fail with `error`: only those
// that create a file when `creates`, and from the `nth` such open on.
struct OpenFault {
    std::string part;
    bool creates;
    unsigned long nth;
    int error;
    unsigned long seen;
};
OpenFault g_openFault;

// Reads of the last file opened whose host path contains `part` fail with
// EIO from its `nth` read on.
struct ReadFault {
    std::string part;
    unsigned long nth;
    int fd;
    unsigned long seen;
};
ReadFault g_readFault = {"", 0, -1, 0};

typedef int (*OpenFunction)(int, const char*, int, mode_t);
typedef ssize_t (*ReadFunction)(int, void*, size_t);

// The host path an open names: `path` itself, or its name in the folder
// open on `dir`.
std::string OpenedPath(int dir, const char* path)
{
    if (dir == AT_FDCWD || path[0] == '/')
        return path;
    std::error_code error;
    fs::path folder = fs::read_symlink("/proc/self/fd/" + std::to_string(dir), error);
    return strcmp(path, ".") == 0 ? folder.string() : (folder / path).string();
}

int FaultyOpen(int dir, const char* path, int flags, mode_t mode)
{
    OpenFault& fault = g_openFault;
    // A file made without a name (O_TMPFILE) is opened by its folder's name.
    bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    std::string opened = OpenedPath(dir, path);
    std::string named = opened + (unnamed ? "/" : "");
    if (named.find(fault.part) != std::string::npos &&
        (!fault.creates || (flags & O_CREAT) != 0 || unnamed) && ++fault.seen >= fault.nth) {
        errno = fault.error;
        return -1;
    }
    int fd =
        ((OpenFunction)fault_seam::DefaultSyscall(fault_seam::kOpenat))(dir, path, flags, mode);
    if (!g_readFault.part.empty() && opened.find(g_readFault.part) != std::string::npos) {
        g_readFault.fd = fd;
        g_readFault.seen = 0;
    }
    return fd;
}

ssize_t FaultyRead(int fd, void* buffer, size_t size)
{
    if (fd == g_readFault.fd && ++g_readFault.seen >= g_readFault.nth) {
        errno = EIO;
        return -1;
    }
    return ((ReadFunction)fault_seam::DefaultSyscall(fault_seam::kRead))(fd, buffer, size);
}

void FailOpens(const std::string& part, bool creates, unsigned long nth, int error)
{
    g_openFault = {part, creates, nth, error, 0};
    fault_seam::SetSyscall(fault_seam::kOpenat, (fault_seam::SyscallPointer)&FaultyOpen);
}

void FailReadsOf(const std::string& part, unsigned long nth)
{
    g_readFault = {part, nth, -1, 0};
    g_openFault = {"\x01", false, 1, 0, 0};  // no open fails
    fault_seam::SetSyscall(fault_seam::kOpenat, (fault_seam::SyscallPointer)&FaultyOpen);
    fault_seam::SetSyscall(fault_seam::kRead, (fault_seam::SyscallPointer)&FaultyRead);
}

class CoreFaults : public testing::Test {
protected:
    CoreFaults()
    {
        g_hInstance = GetModuleHandleA(nullptr);
        system_ = test_support::NativePrefix() / "drive_c/windows/system32";
        fs::create_directories(system_);
        dir_.MakeSubdir("SRC");
        dir_.MakeSubdir("DEST");
        dir_.Write("SRC/A.TXT", kNew);
        dir_.Write("SRC/A.TX_", Packed(kNew));
        dir_.Write("DEST/A.TXT", kOld);
        test_support::TakeBoxLog();
    }
    ~CoreFaults() override
    {
        for (const char* name : {"MFC30.DLL", "MFCOK.DLL"})
            fs::remove(system_ / name);
    }

    // The texts of the boxes shown since the last call, in order.
    static std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const std::string& line : test_support::TakeBoxLog()) {
            size_t start = line.find("\"text\":\"");
            size_t end = line.find("\",\"style\"");
            if (start != std::string::npos && end != std::string::npos)
                texts.push_back(line.substr(start + 8, end - start - 8));
        }
        return texts;
    }

    int Expand(const std::string& sourceDir, const std::string& destDir, const std::string& source,
               const std::string& target)
    {
        return ExpandFile(NULL, sourceDir.c_str(), destDir.c_str(), source.c_str(), target.c_str());
    }

    // A Windows path in the scratch folder `length` characters long, of
    // folders of at most 200 characters.
    std::string LongPath(size_t length) const
    {
        std::string path = dir_.Win();
        while (path.size() + 1 < length) {
            path += '\\';
            path += std::string(std::min<size_t>(200, length - path.size()), 'L');
        }
        return path;
    }

    void ExpectDestUntouched()
    {
        EXPECT_EQ(dir_.Read("DEST/A.TXT"), kOld);
        EXPECT_EQ(test_support::HostFolderNames(dir_.Host("DEST")),
                  std::vector<std::string>{"A.TXT"});
    }

    ScratchDir dir_;
    fs::path system_;
    test_support::SeamGuard guard_;
};

// Each failure of one expansion: its box, and the installed copy kept with
// no temporary file beside it.
TEST_F(CoreFaults, ExpandFileShowsEachFailureAndKeepsTheInstalledCopy)
{
    const std::string tooLong = "The file path is too long.";
    const std::string badDest = "Invalid destination file handle.";
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::string sourceDir, destDir, source, target, box;
    };
    const std::string src = dir_.Win("SRC"), dest = dir_.Win("DEST");
    const Case cases[] = {
        {"source folder of 300 characters", [] {}, LongPath(300), dest, "A.TXT", "A.TXT", tooLong},
        {"target name of 300 characters", [] {}, src, dest, "A.TXT", std::string(300, 'T'),
         tooLong},
        {"target fits, its temporary file's name would not", [] {}, src, LongPath(250), "A.TXT",
         "A.TXT", badDest},
        {"destination takes no new file", [] { FailOpens("/DEST/", true, 1, EACCES); }, src, dest,
         "A.TXT", "A.TXT", badDest},
        {"LZCopy: LZERROR_READ", [] { fault_seam::SetLzCopyAnswer(LZERROR_READ); }, src, dest,
         "A.TXT", "A.TXT", "Unrecognizable source file format."},
        {"LZCopy: LZERROR_BADOUTHANDLE", [] { fault_seam::SetLzCopyAnswer(LZERROR_BADOUTHANDLE); },
         src, dest, "A.TXT", "A.TXT", badDest},
        {"LZCopy: LZERROR_GLOBLOCK", [] { fault_seam::SetLzCopyAnswer(LZERROR_GLOBLOCK); }, src,
         dest, "A.TX_", "A.TXT", "Failed to lock output file."},
        {"LZCopy: LZERROR_GLOBALLOC", [] { fault_seam::SetLzCopyAnswer(LZERROR_GLOBALLOC); }, src,
         dest, "A.TX_", "A.TXT", "The file could not be expanded."},
        {"LZCopy: LZERROR_WRITE", [] { fault_seam::SetLzCopyAnswer(LZERROR_WRITE); }, src, dest,
         "A.TXT", "A.TXT", "Failed to write the destination file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        EXPECT_EQ(Expand(c.sourceDir, c.destDir, c.source, c.target), 0);
        fault_seam::Reset();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        ExpectDestUntouched();
    }
    // The same expansion with nothing failing installs the new copy.
    EXPECT_EQ(Expand(src, dest, "A.TX_", "A.TXT"), 1);
    EXPECT_EQ(dir_.Read("DEST/A.TXT"), kNew);
}

// Windows 95 and 98 (no MoveFileExA): the installed copy is first renamed
// to a name of its own beside it. Where that name cannot be made, the
// entry fails with its box and the installed copy stays.
TEST_F(CoreFaults, WithoutMoveFileExNoNameAsideKeepsTheInstalledCopy)
{
    fault_seam::SetMoveFileExMissing(true);
    FailOpens("/DEST/", true, 2, EACCES);  // the temporary file, then the name aside
    EXPECT_EQ(Expand(dir_.Win("SRC"), dir_.Win("DEST"), "A.TXT", "A.TXT"), 0);
    fault_seam::Reset();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid destination file handle."});
    ExpectDestUntouched();
}

// LZ32 keeps 16 compressed files open at once: a 17th gets its own box.
TEST_F(CoreFaults, SeventeenthCompressedSourceIsRefused)
{
    std::vector<INT> held;
    std::string packed = dir_.Win("SRC\\A.TX_");
    for (int i = 0; i < 16; ++i) {
        OFSTRUCT record = {};
        INT handle = LZOpenFileA(&packed[0], &record, OF_READ);
        if (handle >= 0)
            held.push_back(handle);
    }
    ASSERT_EQ(held.size(), 16u);
    EXPECT_EQ(Expand(dir_.Win("SRC"), dir_.Win("DEST"), "A.TX_", "A.TXT"), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "The maximum number of open file handles have been exceeded."});
    ExpectDestUntouched();
    for (INT handle : held)
        LZClose(handle);
    EXPECT_EQ(Expand(dir_.Win("SRC"), dir_.Win("DEST"), "A.TX_", "A.TXT"), 1);
}

// The run-time refresh where a folder takes no new file (an ordinary user's
// system directory, a destination on a full or read-only disk): the
// installed DLL stays, no temporary file is left, and only a DLL the rule
// wanted replaced gets a box.
TEST_F(CoreFaults, RuntimeRefreshWhereAFolderTakesNoNewFile)
{
    struct Case {
        const char* folder;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"/system32/",
         {"MFC30.DLL in the system directory could not be updated. It is in use, or the folder "
          "cannot be written. Close all programs and run setup again."}},
        {"/DEST", {}},  // no scratch file: nothing to offer; the passes report it
    };
    dir_.Write("SRC/MFC30.DL_", Packed(Dll("3.1.0.0")));
    dir_.Write("SRC/ZADIVEVU.DLL", "not a library");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        test_support::WriteHostFile(system_ / "MFC30.DLL", Dll("3.0.0.0"));
        FailOpens(c.folder, true, 1, EACCES);
        PrepareRuntime(dir_.Win("SRC").c_str(), dir_.Win("DEST").c_str());
        fault_seam::Reset();
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(test_support::ReadHostText(system_ / "MFC30.DLL"), Dll("3.0.0.0"));
        EXPECT_EQ(TemporaryFiles(system_), std::vector<std::string>());
        EXPECT_EQ(TemporaryFiles(dir_.Host("DEST")), std::vector<std::string>());
    }
}

// Source or destination folders too long for their file names: nothing is
// copied or loaded, nothing is offered, and an extractor entry then gets
// the Files pass's box.
TEST_F(CoreFaults, RuntimeAndExtractorWithAFolderTooLong)
{
    dir_.Write("SRC/MFC30.DL_", Packed(Dll("3.1.0.0")));
    test_support::WriteHostFile(system_ / "MFC30.DLL", Dll("3.0.0.0"));
    const std::string longDir = LongPath(255);
    for (const std::string& pair : {std::string("source"), std::string("destination")}) {
        SCOPED_TRACE(pair);
        std::string src = pair == "source" ? longDir : dir_.Win("SRC");
        std::string dest = pair == "source" ? dir_.Win("DEST") : longDir;
        EXPECT_EQ(LoadExtractor(src.c_str(), dest.c_str()), 0);
        EXPECT_EQ(PrepareRuntime(src.c_str(), dest.c_str()), 0);
        EXPECT_EQ(g_extractor.entryPoint, nullptr);
        EXPECT_EQ(test_support::ReadHostText(system_ / "MFC30.DLL"), Dll("3.0.0.0"));
        ExpectDestUntouched();
    }
    Boxes();
    dir_.Write("SRC/SETUP.LST", "[Files]\r\nDATA.LSZ=1\r\n");
    std::string list = dir_.Win("SRC\\SETUP.LST");
    EXPECT_EQ(ProcessFilesSection(list.c_str(), dir_.Win("SRC").c_str(), dir_.Win("DEST").c_str()),
              0);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"ZADivevu.DLL not loaded, cannot decompress LSZ files"});
}

// A version record that cannot be read leaves the field as it was; for the
// installed DLL that is "no version" (replace), for the new copy 0.0.
TEST_F(CoreFaults, VersionRecordThatCannotBeRead)
{
    dir_.Write("V.DLL", Dll("3.1.0.0"));
    std::string damaged = Dll("3.1.0.0");
    // The root's value length (wValueLength) 0: a block without a record.
    damaged[mkpe::layout::kSectionFileOffset + mkpe::layout::kVersionInfo + 2] = 0;
    damaged[mkpe::layout::kSectionFileOffset + mkpe::layout::kVersionInfo + 3] = 0;
    dir_.Write("DAMAGED.DLL", damaged);
    struct Case {
        const char* what;
        const char* file;
        std::function<void()> fault;
        int result;
    };
    const Case cases[] = {
        {"nothing fails", "V.DLL", [] {}, 1},
        {"GlobalAlloc fails", "V.DLL", [] { fault_seam::FailFrom(fault_seam::kMalloc, 1, ENOMEM); },
         0},
        {"GetFileVersionInfoA cannot open the file after the size call", "V.DLL",
         [] { FailOpens("/V.DLL", false, 2, EACCES); }, 0},
        {"VerQueryValueA finds no record (no value)", "DAMAGED.DLL", [] {}, 0},
        {"a record shorter than VS_FIXEDFILEINFO", "V.DLL",
         [] { fault_seam::SetFixedInfoLength(sizeof(VS_FIXEDFILEINFO) - 4); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD field = 0xDEADBEEF;
        c.fault();
        EXPECT_EQ(GetFixedVersionField(dir_.Win(c.file).c_str(), VERSION_FILE_MS, &field),
                  c.result);
        fault_seam::Reset();
        EXPECT_EQ(field, c.result ? 0x00030001u : 0xDEADBEEFu);
    }

    // The rule over an installed 4.0 and a new 3.0, with the nth block of
    // memory refused.
    dir_.Write("OLD.DLL", Dll("3.0.0.0"));
    const struct {
        unsigned long failedAlloc;
        int answer;
    } rule[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const auto& r : rule) {
        SCOPED_TRACE("allocation " + std::to_string(r.failedAlloc) + " refused");
        dir_.Write("INST.DLL", Dll("4.0.0.0"));
        if (r.failedAlloc != 0)
            fault_seam::FailNth(fault_seam::kMalloc, r.failedAlloc, ENOMEM);
        EXPECT_EQ(ShouldReplace(dir_.Win("OLD.DLL").c_str(), dir_.Win("INST.DLL").c_str()),
                  r.answer);
        fault_seam::Reset();
    }
}

// The list file: an open that fails after the probe ends the pass with 0,
// installing nothing; a read error in its middle ends the pass as the end
// of the file does, with what was read before it installed.
TEST_F(CoreFaults, ListFileFailingAfterItsProbeOrInItsMiddle)
{
    dir_.Write("SRC/B.TXT", kNew);
    // Blank lines (skipped) put B's entry in the second block of the reader.
    dir_.Write("SRC/SETUP.LST", "[Files]\r\nA.TXT 1 A.TXT\r\n" + std::string(5000, '\n') +
                                    "B.TXT 1 B.TXT\r\n[MFCDLL]\r\nA.TXT 1 M.TXT\r\n");
    const std::string list = dir_.Win("SRC\\SETUP.LST");
    const std::string src = dir_.Win("SRC"), dest = dir_.Win("DEST");

    FailOpens("/SETUP.LST", false, 2, EACCES);  // the probe opens it first
    EXPECT_EQ(ProcessFilesSection(list.c_str(), src.c_str(), dest.c_str()), 0);
    FailOpens("/SETUP.LST", false, 1, EACCES);
    EXPECT_EQ(ProcessMfcDllSection(list.c_str(), src.c_str(), dest.c_str()), 0);
    fault_seam::Reset();
    ExpectDestUntouched();

    FailReadsOf("/SETUP.LST", 2);
    EXPECT_EQ(ProcessFilesSection(list.c_str(), src.c_str(), dest.c_str()), 1);
    fault_seam::Reset();
    EXPECT_EQ(dir_.Read("DEST/A.TXT"), kNew);
    EXPECT_FALSE(dir_.Exists("DEST/B.TXT"));
    EXPECT_EQ(Boxes(), std::vector<std::string>());
}

// The sweep offers every MFC*.DLL of the destination whose paths fit: a
// destination too long for the pattern sweeps nothing, and a DLL whose
// name does not fit its source or its target path is passed over without
// a box, while the others are offered.
TEST_F(CoreFaults, SweepPassesOverPathsThatDoNotFit)
{
    dir_.Write("SRC/SETUP.LST", "[MFCDLL]\r\n");
    const std::string list = dir_.Win("SRC\\SETUP.LST");
    const std::string src = dir_.Win("SRC");
    const std::string farName = "MFC" + std::string(53, 'F') + ".DLL";    // 60 characters
    const std::string wideName = "MFC" + std::string(238, 'W') + ".DLL";  // 245 characters
    struct Case {
        const char* what;
        std::string dest;
        std::vector<std::string> dlls;
        std::vector<std::string> swept;
    };
    const std::string deep = LongPath(205);
    const Case cases[] = {
        {"the pattern does not fit", LongPath(252), {"MFCOK.DLL"}, {}},
        {"the source path does not fit", deep, {"MFCOK.DLL", farName}, {"MFCOK.DLL"}},
        {"the target path does not fit", dir_.Win("DEST"), {"MFCOK.DLL", wideName}, {"MFCOK.DLL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string relative = c.dest.substr(dir_.Win().size() + 1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        fs::path folder = dir_.Host(relative);
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        for (const std::string& name : c.dlls)
            test_support::WriteHostFile(folder / name, Dll("2.0.0.0"));
        EXPECT_EQ(ProcessMfcDllSection(list.c_str(), src.c_str(), c.dest.c_str()), 1);
        EXPECT_EQ(Boxes(), std::vector<std::string>());
        std::vector<std::string> swept;
        for (const std::string& name : c.dlls)
            if (test_support::HostFileExists(system_ / name))
                swept.push_back(name);
        EXPECT_EQ(swept, c.swept);
        for (const std::string& name : c.dlls)
            fs::remove(system_ / name);
    }
}

}  // namespace
