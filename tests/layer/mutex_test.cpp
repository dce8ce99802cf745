// Named mutexes (CreateMutexA, WaitForSingleObject, ReleaseMutex,
// CloseHandle) between the threads of one process, on both builds; between
// processes natively (fork), where the layer keeps them in the prefix.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "layer_test_support.h"
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A name no other test run uses.
std::string UniqueName(const char* what)
{
    static int counter = 0;
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string("LstinstTest") + what + std::to_string(now) + "-" +
           std::to_string(++counter);
}

// WaitForSingleObject from a thread of its own.
DWORD WaitOnOtherThread(HANDLE mutex, DWORD milliseconds, bool release = true)
{
    DWORD result = WAIT_FAILED;
    std::thread other([&] {
        result = WaitForSingleObject(mutex, milliseconds);
        if (release && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED))
            ReleaseMutex(mutex);
    });
    other.join();
    return result;
}

TEST(Mutex, SecondCreateOfANameOpensTheSameMutex)
{
    std::string name = UniqueName("Same");
    SetLastError(12345);
    HANDLE first = CreateMutexA(NULL, FALSE, name.c_str());
    ASSERT_NE(first, (HANDLE)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    HANDLE second = CreateMutexA(NULL, TRUE, name.c_str());  // exists: no ownership
    ASSERT_NE(second, (HANDLE)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);

    // Owned through one handle, the other thread waits through the other.
    EXPECT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitOnOtherThread(second, 20), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(second));  // one object: either handle releases it
    EXPECT_EQ(WaitOnOtherThread(second, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST(Mutex, NamesKeepTheirLetterCase)
{
    std::string name = UniqueName("Case");
    std::string upper = name;
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    HANDLE a = CreateMutexA(NULL, TRUE, name.c_str());
    HANDLE b = CreateMutexA(NULL, FALSE, upper.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(WaitOnOtherThread(b, 1000), WAIT_OBJECT_0);      // another mutex
    EXPECT_EQ(WaitOnOtherThread(a, 20), (DWORD)WAIT_TIMEOUT);  // owned from the start
    EXPECT_TRUE(ReleaseMutex(a));
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Mutex, OwnerWaitsAgainAndReleasesAsOften)
{
    HANDLE mutex = CreateMutexA(NULL, FALSE, UniqueName("Again").c_str());
    ASSERT_NE(mutex, (HANDLE)NULL);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitOnOtherThread(mutex, 20), (DWORD)WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    SetLastError(12345);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST(Mutex, OnlyTheOwnerReleases)
{
    HANDLE mutex = CreateMutexA(NULL, TRUE, NULL);  // unnamed, owned from the start
    ASSERT_NE(mutex, (HANDLE)NULL);
    DWORD error = 0;
    BOOL released = TRUE;
    std::thread other([&] {
        SetLastError(12345);
        released = ReleaseMutex(mutex);
        error = GetLastError();
    });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, (DWORD)ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitOnOtherThread(mutex, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Mutex, ClosedHandleIsInvalid)
{
    HANDLE mutex = CreateMutexA(NULL, FALSE, UniqueName("Closed").c_str());
    ASSERT_TRUE(CloseHandle(mutex));
    SetLastError(12345);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(mutex));
}

TEST(Mutex, WaiterGetsItOnRelease)
{
    HANDLE mutex = CreateMutexA(NULL, TRUE, UniqueName("Handover").c_str());
    std::atomic<bool> got(false);
    std::thread waiter([&] {
        if (WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0) {
            got = true;
            ReleaseMutex(mutex);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got.load());
    EXPECT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_TRUE(got.load());
    CloseHandle(mutex);
}

#ifndef _WIN32
// Another process of the prefix: the name is known there, ownership is
// exclusive across the two, and a process that ends owning it leaves it
// abandoned.
TEST(Mutex, BetweenProcesses)
{
    std::string name = UniqueName("Process");
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE mutex = CreateMutexA(NULL, TRUE, name.c_str());
        char ready = mutex != NULL && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        (void)!write(toParent[1], &ready, 1);
        char go;
        (void)!read(toChild[0], &go, 1);
        _exit(0);  // still owning it
    }
    char ready = 0;
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'y');
    HANDLE mutex = CreateMutexA(NULL, FALSE, name.c_str());
    ASSERT_NE(mutex, (HANDLE)NULL);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 30), (DWORD)WAIT_TIMEOUT);
    (void)!write(toChild[1], "g", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WaitForSingleObject(mutex, 2000), (DWORD)WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // released properly now
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}
#endif

}  // namespace
