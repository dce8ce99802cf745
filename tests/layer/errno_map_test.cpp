// Every errno the layer can meet, made by the fault seam under a real call,
// against the Win32 error Windows gives for that fault (measured under Wine
// where the documentation is silent: docs/behaviour.md, "Errors").
#include <errno.h>
#include <unistd.h>

#include "fault_plan.h"
#include "layer_test_support.h"

namespace {

TEST(ErrnoMapping, EachErrnoGivesTheWindowsError)
{
    struct Case {
        int error;
        DWORD windows;
    } cases[] = {
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EIO, ERROR_NOT_READY},
        {EROFS, ERROR_ACCESS_DENIED},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {EEXIST, ERROR_FILE_EXISTS},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EISDIR, ERROR_ACCESS_DENIED},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
        {EBUSY, ERROR_LOCK_VIOLATION},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EOVERFLOW, ERROR_GEN_FAILURE},  // one the layer never expects
    };
    layer_test::ScratchDir dir;
    dir.Write("A.TXT", "a");
    test_support::SeamGuard guard;
    for (const Case& c : cases) {
        // The opens under CreateFileA (the first asks whether another
        // process holds the file), and the write under WriteFile.
        fault_seam::FailFrom(fault_seam::kOpenat, 1, c.error);
        layer_test::File refused(dir.Win("A.TXT"), GENERIC_WRITE, OPEN_EXISTING);
        EXPECT_FALSE(refused.ok()) << strerror(c.error);
        EXPECT_EQ(refused.error(), c.windows) << "open: " << strerror(c.error);

        fault_seam::Reset();
        layer_test::File file(dir.Win("A.TXT"), GENERIC_WRITE, OPEN_EXISTING);
        ASSERT_TRUE(file.ok());
        fault_seam::FailNth(fault_seam::kWrite, 1, c.error);
        DWORD written = 1;
        EXPECT_FALSE(WriteFile(file.handle(), "b", 1, &written, nullptr));
        EXPECT_EQ(GetLastError(), c.windows) << "write: " << strerror(c.error);
        EXPECT_EQ(written, 0u);
        fault_seam::Reset();
    }
}

// Real faults of a lookup, as Wine answers the Windows build: a link loop
// cannot be resolved (ERROR_CANT_RESOLVE_FILENAME), whether it is the name
// itself or a folder on the way; a name of 300 characters is too long.
TEST(ErrnoMapping, LookupFaultsGiveTheWindowsError)
{
    layer_test::ScratchDir dir;
    ASSERT_EQ(symlink("LOOPB", dir.Host("LOOPA").c_str()), 0);
    ASSERT_EQ(symlink("LOOPA", dir.Host("LOOPB").c_str()), 0);
    struct Case {
        std::string path;
        DWORD windows;
    } cases[] = {
        {dir.Win("LOOPA"), ERROR_CANT_RESOLVE_FILENAME},
        {dir.Win("LOOPA\\X.TXT"), ERROR_CANT_RESOLVE_FILENAME},
        {dir.Win(std::string(300, 'n')), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        layer_test::File file(c.path, GENERIC_READ, OPEN_EXISTING);
        EXPECT_FALSE(file.ok()) << c.path;
        EXPECT_EQ(file.error(), c.windows) << c.path.substr(0, 40);
        EXPECT_EQ(layer_test::FindNames(c.path + "\\*"),
                  std::set<std::string>{"error " + std::to_string(c.windows)})
            << c.path.substr(0, 40);
    }
}

}  // namespace
