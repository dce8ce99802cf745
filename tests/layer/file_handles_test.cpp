// The native layer's file handles: descriptors of every size as handles, a
// rewind put off until the position is used, and handles used and closed by
// several threads at once.
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "layer_test_support.h"
#include "platform/posix/layer.h"

namespace {

using layer_test::ScratchDir;

std::string ReadSome(HANDLE file, DWORD count)
{
    std::string bytes(count, '\0');
    DWORD got = 0;
    if (!ReadFile(file, &bytes[0], count, &got, nullptr))
        return "error " + std::to_string(GetLastError());
    bytes.resize(got);
    return bytes;
}

// The handles are kept by descriptor in blocks of growing size: the first
// and last descriptor of the first blocks, and one far beyond, where the
// process may have that many open.
TEST(FileHandles, DescriptorsOfEveryBlock)
{
    ScratchDir dir;
    dir.Write("f.txt", "abcdef");
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);  // as many as allowed
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    int opened = open(dir.Host("f.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    int tried = 0;
    for (int fd : {1023, 1024, 3071, 3072, 7167, 7168, 100000}) {
        if ((rlim_t)fd >= limit.rlim_cur)
            continue;
        ++tried;
        ASSERT_EQ(dup2(opened, fd), fd);
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        HANDLE file = layer::HandleFromFd(fd);
        EXPECT_EQ(layer::FdFromHandleAnyPosition(file), fd);
        EXPECT_EQ(ReadSome(file, 3), "abc") << fd;
        EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
        EXPECT_EQ(ReadSome(file, 4), "abcd") << fd;  // the rewind put off is done
        EXPECT_TRUE(CloseHandle(file)) << fd;
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;  // the descriptor is closed
        EXPECT_FALSE(CloseHandle(file)) << fd;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        EXPECT_EQ(layer::FdFromHandleAnyPosition(file), -1) << fd;
    }
    close(opened);
    if (tried < 3)
        GTEST_SKIP() << "the process may have only " << limit.rlim_cur << " descriptors";
}

// Two threads that close one handle at once: one closes it, the other is
// told the handle is not valid; never both.
TEST(FileHandles, AHandleClosedByTwoThreadsClosesOnce)
{
    ScratchDir dir;
    dir.Write("f.txt", "x");
    for (int round = 0; round < 300; ++round) {
        HANDLE file = CreateFileA(dir.Win("f.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::atomic<int> closed{0};
        std::atomic<bool> go{false};
        auto closer = [&] {
            while (!go)
                continue;
            closed += CloseHandle(file) ? 1 : 0;
        };
        std::thread first(closer);
        std::thread second(closer);
        go = true;
        first.join();
        second.join();
        ASSERT_EQ(closed, 1) << "round " << round;
    }
}

// Threads that each open, read, rewind, read again and close files of their
// own, all at once: every handle keeps its own position.
TEST(FileHandles, ThreadsUseHandlesOfTheirOwnAtOnce)
{
    ScratchDir dir;
    const int kThreads = 8;
    for (int t = 0; t < kThreads; ++t)
        dir.Write("f" + std::to_string(t), "file " + std::to_string(t) + " ends here");
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::string name = dir.Win("f" + std::to_string(t));
            std::string text = "file " + std::to_string(t) + " ends here";
            for (int round = 0; round < 200; ++round) {
                HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                bool ok = file != INVALID_HANDLE_VALUE && ReadSome(file, 6) == text.substr(0, 6) &&
                          SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
                          ReadSome(file, 100) == text && CloseHandle(file);
                faults += ok ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults, 0);
}

}  // namespace
