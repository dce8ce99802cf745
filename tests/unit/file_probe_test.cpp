#include <gtest/gtest.h>

#include <string>

#include "paths/file_probe.h"
#include "scratch_dir.h"

namespace {

#ifndef _WIN32
// Natively a kernel handle is a host descriptor: a leak shows in their count.
size_t OpenDescriptors()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}
#endif

class FileProbe : public ::testing::Test {
protected:
    test_support::ScratchDir dir_;
};

TEST_F(FileProbe, ExistingFileAndNothingLeftOpen)
{
    dir_.Write("MFC30.DL_", "data");
    const std::string path = dir_.Win("MFC30.DL_");
#ifndef _WIN32
    // The layer keeps descriptors of its own from its first lookup on: its
    // notices' and those of folders it indexes. A second probe adds none.
    EXPECT_EQ(FileExists(path.c_str()), 1);
    const size_t before = OpenDescriptors();
    EXPECT_EQ(FileExists(path.c_str()), 1);
    EXPECT_EQ(OpenDescriptors(), before);
#else
    EXPECT_EQ(FileExists(path.c_str()), 1);
#endif

    // No sharing at all: this open fails while any other handle is open.
    HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    if (exclusive != INVALID_HANDLE_VALUE)
        CloseHandle(exclusive);

    EXPECT_EQ(FileExists(path.c_str()), 1);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(dir_.Exists("MFC30.DL_"));
}

TEST_F(FileProbe, WhatCannotBeOpenedAsAFile)
{
    dir_.MakeSubdir("SUB");
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing file", dir_.Win("NONE.LST")},
        {"missing directory on the way", dir_.Win("NODIR\\A.LST")},
        {"directory", dir_.Win("SUB")},
        {"directory with backslash", dir_.Win("SUB\\")},
        {"empty path", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path.c_str()), 0) << c.what;
}

TEST_F(FileProbe, ReadOnlyFileCounts)
{
    dir_.Write("SETUP.LST", "[Files]\n");
    dir_.SetReadOnly("SETUP.LST", true);
    EXPECT_EQ(FileExists(dir_.Win("SETUP.LST").c_str()), 1);
    dir_.SetReadOnly("SETUP.LST", false);
}

// A file's attributes do not keep it from being read. A name that starts
// with a dot is hidden on both builds (Wine's rule for dot files); system
// and read-only are set on top of it.
TEST_F(FileProbe, HiddenAndSystemFilesCount)
{
    const DWORD cases[] = {
        FILE_ATTRIBUTE_HIDDEN,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
    };
    dir_.Write(".SETUP.LST", "[Files]\n");
    const std::string path = dir_.Win(".SETUP.LST");
    for (DWORD attributes : cases) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << attributes;
        ASSERT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << attributes;
        EXPECT_EQ(FileExists(path.c_str()), 1) << "attributes " << attributes;
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows share modes: the probe asks for reading and lets others only read,
// so a handle that writes, or that shares no reading, keeps it out.
TEST_F(FileProbe, FileHeldOpenByAnotherHandle)
{
#ifndef _WIN32
    GTEST_SKIP() << "Linux keeps no share modes between processes: the native layer "
                    "does not refuse a file that another process holds open";
#else
    dir_.Write("HELD.DLL", "data");
    const std::string path = dir_.Win("HELD.DLL");
    const struct {
        const char* what;
        DWORD access;
        DWORD share;
        int result;
    } cases[] = {
        {"open for writing, sharing all", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
        {"open for reading without read sharing", GENERIC_READ, 0, 0},
        {"open for reading, sharing reading", GENERIC_READ, FILE_SHARE_READ, 1},
    };
    for (const auto& c : cases) {
        HANDLE held = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
        EXPECT_EQ(FileExists(path.c_str()), c.result) << c.what;
        CloseHandle(held);
    }
    EXPECT_EQ(FileExists(path.c_str()), 1) << "once the other handle is closed";
#endif
}

}  // namespace
