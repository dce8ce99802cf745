// What the native layer refuses to change (native build only): a file held
// by another process (loaded as a library, or open with a share mode that
// excludes writing), and anything that is not a regular file, with the
// errors the Windows build gets under Wine (docs/behaviour.md); and what
// MoveFileExA does beside the rename. The holder is a real second process.
#include <errno.h>
#include <signal.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "fault_plan.h"
#include "layer_test_support.h"

namespace {

using layer_test::File;
using layer_test::ScratchDir;

// A child process that holds a file by `hold` until it is killed.
class Holder {
public:
    explicit Holder(const std::function<bool()>& hold)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            char held = hold() ? 'y' : 'n';
            (void)!write(ready[1], &held, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char held = 'n';
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~Holder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// The errors this process gets when it opens `name` to write it, copies
// onto it, replaces it and deletes it, as "write copy replace delete"
// (0: done).
std::string Refusals(const ScratchDir& dir, const std::string& name)
{
    std::string target = dir.Win(name);
    DWORD write;
    {
        File open(target, GENERIC_WRITE, OPEN_EXISTING);
        write = open.ok() ? 0 : open.error();
    }
    dir.Write("NEW.DAT", "new");
    DWORD copy = CopyFileA(dir.Win("NEW.DAT").c_str(), target.c_str(), FALSE) ? 0 : GetLastError();
    DWORD replace =
        MoveFileExA(dir.Win("NEW.DAT").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)
            ? 0
            : GetLastError();
    DWORD remove = DeleteFileA(target.c_str()) ? 0 : GetLastError();
    return std::to_string(write) + " " + std::to_string(copy) + " " + std::to_string(replace) +
           " " + std::to_string(remove);
}

TEST(FileGuard, AnotherProcesssHoldRefusesChanges)
{
    ScratchDir dir;
    const std::string image = layer_test::ProbeLibraryImage();
    ASSERT_FALSE(image.empty());
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> hold;
        const char* refusals;  // write, copy onto, replace, delete, as Wine gives them
    } cases[] = {
        {"loaded with LoadLibraryA",
         [](const std::string& path) { return LoadLibraryA(path.c_str()) != nullptr; },
         "32 32 5 5"},
        {"open sharing reading only",
         [](const std::string& path) {
             return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr) != INVALID_HANDLE_VALUE;
         },
         "32 32 5 32"},
        {"open sharing reading and deleting",
         [](const std::string& path) {
             return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
         },
         "32 32 0 0"},
        {"opened by LZOpenFileA to write, denying writing",
         [](const std::string& path) {
             OFSTRUCT record = {};
             return LZOpenFileA((LPSTR)path.c_str(), &record,
                                OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE) >= 0;
         },
         "32 32 5 32"},
        {"open sharing everything",
         [](const std::string& path) {
             return CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
         },
         "0 0 0 0"},
    };
    for (const Case& c : cases) {
        dir.Write("HELD.DLL", image);
        {
            Holder holder([&] { return c.hold(dir.Win("HELD.DLL")); });
            ASSERT_TRUE(holder.held()) << c.what;
            EXPECT_EQ(Refusals(dir, "HELD.DLL"), c.refusals) << c.what;
        }
        dir.Write("HELD.DLL", image);  // the hold ends with the holder
        EXPECT_EQ(Refusals(dir, "HELD.DLL"), "0 0 0 0") << c.what << ", once the holder is gone";
    }
}

// GetTempFileNameA's file, made without a name, opened to be written (as
// the install opens it, or with CreateFileA) and named while that handle is
// still open, by a lookup or by its move: another process finds it held as
// the handle's share mode says. A handle closed before the file is named
// holds nothing.
TEST(FileGuard, TemporaryFileNamedWhileItsHandleIsOpenIsHeldAsItsShareModeSays)
{
    enum class Named { ByLookup, ByMove, AfterClose };
    struct Case {
        const char* what;
        DWORD share;  // the handle's share mode; ~0u: LZ32's open denying writing
        Named named;
        const char* refusals;  // write, copy onto, replace, delete, in another process
    } cases[] = {
        {"LZ32's open denying writing, found by name", ~0u, Named::ByLookup, "32 32 5 32"},
        {"sharing nothing, found by name", 0, Named::ByLookup, "32 32 5 32"},
        {"sharing deleting, moved", FILE_SHARE_DELETE, Named::ByMove, "32 32 0 0"},
        {"LZ32's open denying writing, closed before it was named", ~0u, Named::AfterClose,
         "0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        CHAR temp[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(dir.Win().c_str(), "LST", 0, temp), 0u);
        INT lz = -1;
        HANDLE file = INVALID_HANDLE_VALUE;
        if (c.share == ~0u) {
            OFSTRUCT record = {};
            lz = LZOpenFileA(temp, &record, OF_SHARE_DENY_WRITE | OF_WRITE);
            ASSERT_GE(lz, 0);
        } else {
            file = CreateFileA(temp, GENERIC_WRITE, c.share, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
        }
        if (c.named == Named::AfterClose)
            LZClose(lz);
        std::string name = temp + std::string(temp).find_last_of('\\') + 1;
        if (c.named == Named::ByMove) {
            ASSERT_TRUE(MoveFileExA(temp, dir.Win("HELD.DAT").c_str(), 0));
            name = "HELD.DAT";
        } else {
            ASSERT_NE(GetFileAttributesA(temp), INVALID_FILE_ATTRIBUTES);
        }
        EXPECT_EQ(layer_test::InChild([&] { return Refusals(dir, name); }), c.refusals);
        if (c.named != Named::AfterClose && lz >= 0)
            LZClose(lz);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (dir.Exists(name)) {  // neither replaced nor deleted while held
            EXPECT_EQ(layer_test::InChild([&] { return Refusals(dir, name); }), "0 0 0 0")
                << "once the handle is closed";
        }
    }
}

// The case that crashed a first run: a second one copying the extractor's
// file over the first one's loaded copy is refused, and the first keeps its
// image whole.
TEST(FileGuard, ALoadedLibraryOutlivesACopyFromAnotherProcess)
{
    ScratchDir dir;
    const std::string image = layer_test::ProbeLibraryImage();
    dir.Write("ZADIVEVU.DLL", image);
    dir.Write("OTHER.DLL", std::string(image.size(), 'x'));
    Holder first([&] { return LoadLibraryA(dir.Win("ZADIVEVU.DLL").c_str()) != nullptr; });
    ASSERT_TRUE(first.held());
    EXPECT_FALSE(CopyFileA(dir.Win("OTHER.DLL").c_str(), dir.Win("ZADIVEVU.DLL").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    OFSTRUCT record = {};
    EXPECT_EQ(LZOpenFileA((LPSTR)dir.Win("ZADIVEVU.DLL").c_str(), &record, OF_CREATE | OF_WRITE),
              LZERROR_BADINHANDLE);
    EXPECT_TRUE(dir.Read("ZADIVEVU.DLL") == image) << "the loaded image changed";
}

// Anything but a regular file, links followed, is refused without waiting.
TEST(FileGuard, OnlyRegularFilesAreOpened)
{
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.Host("FIFO").c_str(), 0666), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.Host("ZERO.LNK").c_str()), 0);
    for (const char* name : {"FIFO", "ZERO.LNK"}) {
        std::string path = dir.Win(name);
        File file(path, GENERIC_READ, OPEN_EXISTING);
        EXPECT_FALSE(file.ok()) << name;
        EXPECT_EQ(file.error(), (DWORD)ERROR_ACCESS_DENIED) << name;

        OFSTRUCT record = {};
        EXPECT_EQ(LZOpenFileA((LPSTR)path.c_str(), &record, OF_READ | OF_PROMPT),
                  LZERROR_BADINHANDLE)
            << name;
        EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND) << name;

        EXPECT_FALSE(CopyFileA(path.c_str(), dir.Win("COPY.OUT").c_str(), FALSE)) << name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << name;
        EXPECT_FALSE(dir.Exists("COPY.OUT")) << name;

        EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr) << name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND) << name;

        DWORD handle;
        EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u) << name;
    }
}

// A name listed as a regular file when its folder was first looked at, and
// made something else since by another program: the open sees what it is now.
TEST(FileGuard, FileMadeSomethingElseSinceItsFolderWasListedIsRefused)
{
    enum class Now { Fifo, FifoRenamedOver, Folder };
    for (Now now : {Now::Fifo, Now::FifoRenamedOver, Now::Folder}) {
        ScratchDir dir;
        dir.Write("DATA.TXT", "data");
        std::string path = dir.Win("DATA.TXT");
        EXPECT_TRUE(File(path, GENERIC_READ, OPEN_EXISTING).ok());
        const std::string host = dir.Host("DATA.TXT");
        if (now == Now::FifoRenamedOver) {
            ASSERT_EQ(mkfifo(dir.Host("NEW.FIFO").c_str(), 0666), 0);
            ASSERT_EQ(rename(dir.Host("NEW.FIFO").c_str(), host.c_str()), 0);
        } else {
            ASSERT_EQ(unlink(host.c_str()), 0);
            ASSERT_EQ(now == Now::Fifo ? mkfifo(host.c_str(), 0666) : mkdir(host.c_str(), 0777), 0);
        }
        File file(path, GENERIC_READ, OPEN_EXISTING);
        EXPECT_FALSE(file.ok()) << (int)now;
        EXPECT_EQ(file.error(), (DWORD)ERROR_ACCESS_DENIED) << (int)now;
    }
}

// MOVEFILE_WRITE_THROUGH flushes the file and its folder; a plain rename
// flushes nothing.
TEST(FileGuard, WriteThroughFlushesFileAndFolder)
{
    ScratchDir dir;
    dir.Write("A.TMP", "a");
    dir.Write("B.TMP", "b");
    test_support::SeamGuard guard;
    ASSERT_TRUE(MoveFileExA(dir.Win("A.TMP").c_str(), dir.Win("A.DLL").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFsync), 2u);
    fault_seam::Reset();
    ASSERT_TRUE(
        MoveFileExA(dir.Win("B.TMP").c_str(), dir.Win("B.DLL").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(fault_seam::CallsMade(fault_seam::kFsync), 0u);
    // A flush that fails is reported.
    dir.Write("C.TMP", "c");
    fault_seam::FailNth(fault_seam::kFsync, 1, EIO);
    EXPECT_FALSE(
        MoveFileExA(dir.Win("C.TMP").c_str(), dir.Win("C.DLL").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_READY);
}

// MoveFileExA updates the folder index itself: with the change notices
// lost (every read of them failing), the new name is found and the old one
// is gone.
TEST(FileGuard, MoveFileExUpdatesTheFolderIndex)
{
    ScratchDir dir;
    dir.Write("OLD.TXT", "a");
    ASSERT_NE(GetFileAttributesA(dir.Win("OLD.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileExA(dir.Win("OLD.TXT").c_str(), dir.Win("NEW.TXT").c_str(), 0));
    test_support::SeamGuard guard;
    fault_seam::FailFrom(fault_seam::kRead, 1, EIO);
    EXPECT_NE(GetFileAttributesA(dir.Win("NEW.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(dir.Win("OLD.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
