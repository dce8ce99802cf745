// kernel32's mutexes: CreateMutexA, WaitForSingleObject, ReleaseMutex, and
// CloseHandle of a mutex. A named mutex is one across the processes of a
// prefix: its file <prefix>/mutexes/<name> carries two open-file-description
// locks, byte 0 held exclusively by the owner and byte 1 shared by every
// process that has the mutex open, so that CreateMutexA can tell
// ERROR_ALREADY_EXISTS. Byte 0's content says whether an owner holds it: a
// process that ended while it did leaves '1' there, and the next wait
// answers WAIT_ABANDONED, as Windows does. Within a process, threads wait
// for each other on the mutex's own gate; the owning thread may wait again
// and must release as often.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/posix/layer.h"
#include "platform/posix/syscalls.h"

namespace sys = layer::sys;

namespace {

const char kOwned = '1';
const char kFree = '0';
const off_t kOwnerByte = 0;
const off_t kPresenceByte = 1;

struct Mutex {
    int fd = -1;          // the named mutex's file; -1 for an unnamed one
    std::mutex gateLock;  // guards `held`
    std::condition_variable gateFree;
    bool held = false;  // a thread of this process owns the mutex or is taking it
    std::atomic<std::thread::id> owner{};
    unsigned count = 0;  // the owner's waits not yet released

    ~Mutex()
    {
        if (fd >= 0)
            sys::Close(fd);  // lets go of both locks
    }
};

std::mutex g_tableLock;
std::map<UINT_PTR, std::shared_ptr<Mutex>> g_handles;
std::map<std::string, std::weak_ptr<Mutex>> g_named;
UINT_PTR g_nextHandle = 0;

// Mutex handles are multiples of four like every kernel handle, far above
// those of open files.
const UINT_PTR kFirstHandle = (UINT_PTR)0x70000000u;

bool LockByte(int fd, short type, off_t byte, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (sys::Fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Whether another open file description holds byte 1: the mutex is open
// somewhere else.
bool OpenElsewhere(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kPresenceByte;
    lock.l_len = 1;
    return sys::Fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The file name of a mutex name: "Global\" and "Local\" name one namespace
// here (no sessions); the rest is kept, with '/' and '%' and bytes outside
// printable ASCII written as %XX.
std::string MutexFileName(const std::string& name)
{
    std::string rest = name;
    for (const char* space : {"Global\\", "Local\\"})
        if (rest.compare(0, strlen(space), space) == 0) {
            rest = rest.substr(strlen(space));
            break;
        }
    std::string out;
    for (unsigned char c : rest) {
        if (c == '/' || c == '%' || c < 0x21 || c > 0x7E) {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

int OpenMutexFile(const std::string& name, DWORD* error)
{
    std::string dir = layer::PrefixDir() + "/mutexes";
    if (sys::Mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = layer::ErrorFromErrno(errno);
        return -1;
    }
    std::string path = dir + "/" + MutexFileName(name);
    int fd = sys::Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        *error = layer::ErrorFromErrno(errno);
    return fd;
}

std::shared_ptr<Mutex> Find(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto found = g_handles.find((UINT_PTR)handle);
    return found == g_handles.end() ? nullptr : found->second;
}

// Byte 0 of the mutex's file: whether an owner holds it.
void WriteMark(int fd, char mark)
{
    if (sys::Lseek(fd, kOwnerByte, SEEK_SET) == kOwnerByte)
        (void)!sys::Write(fd, &mark, 1);
}

// Takes the named mutex's byte 0, waiting at most until `deadline` (none
// for INFINITE). Returns WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT.
DWORD TakeOwnerByte(int fd, DWORD milliseconds)
{
    if (milliseconds == INFINITE) {
        if (!LockByte(fd, F_WRLCK, kOwnerByte, true))
            return WAIT_FAILED;
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!LockByte(fd, F_WRLCK, kOwnerByte, false)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return WAIT_TIMEOUT;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    char mark = kFree;
    bool abandoned = sys::Pread(fd, &mark, 1, kOwnerByte) == 1 && mark == kOwned;
    WriteMark(fd, kOwned);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// Lets the next thread of this process take the mutex.
void OpenGate(Mutex& mutex)
{
    std::lock_guard<std::mutex> gate(mutex.gateLock);
    mutex.held = false;
    mutex.gateFree.notify_one();
}

}  // namespace

namespace layer {

bool CloseSyncHandle(HANDLE handle)
{
    std::shared_ptr<Mutex> closed;
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto found = g_handles.find((UINT_PTR)handle);
    if (found == g_handles.end())
        return false;
    closed = found->second;
    g_handles.erase(found);
    return true;  // the last handle's close frees the mutex and its locks
}

}  // namespace layer

// CreateMutexA: a new mutex, or the one of that name that a process of the
// prefix has open already (then ERROR_ALREADY_EXISTS, and bInitialOwner is
// not looked at). Names are compared with their letter case.
extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    std::string name = lpName != NULL ? lpName : "";
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return NULL;
    }
    std::shared_ptr<Mutex> mutex;
    bool existed = false;
    UINT_PTR handle;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        if (!name.empty()) {
            auto known = g_named.find(name);
            if (known != g_named.end())
                mutex = known->second.lock();
            existed = mutex != nullptr;
        }
        if (!mutex) {
            mutex = std::make_shared<Mutex>();
            if (!name.empty()) {
                DWORD error = ERROR_SUCCESS;
                mutex->fd = OpenMutexFile(name, &error);
                if (mutex->fd < 0) {
                    SetLastError(error);
                    return NULL;
                }
                existed = OpenElsewhere(mutex->fd);
                if (!LockByte(mutex->fd, F_RDLCK, kPresenceByte, false)) {
                    SetLastError(layer::ErrorFromErrno(errno));
                    return NULL;
                }
                g_named[name] = mutex;
            }
        }
        handle = kFirstHandle + 4 * g_nextHandle++;
        g_handles[handle] = mutex;
    }
    if (bInitialOwner && !existed)
        WaitForSingleObject((HANDLE)handle, INFINITE);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return (HANDLE)handle;
}

// WaitForSingleObject on a mutex: takes it when no other thread owns it,
// here or in another process, waiting at most dwMilliseconds (INFINITE:
// as long as it takes). The owner may wait again; each wait needs its
// release. WAIT_ABANDONED: the last owner ended without releasing it; the
// caller owns it now all the same.
extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    layer::ForgetKeptFile();  // another process may change any file meanwhile
    layer::ForgetReadAhead();
    std::shared_ptr<Mutex> mutex = Find(hHandle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::thread::id self = std::this_thread::get_id();
    if (mutex->owner.load() == self) {
        mutex->count++;
        return WAIT_OBJECT_0;
    }
    auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock<std::mutex> gate(mutex->gateLock);
        auto free = [&] { return !mutex->held; };
        if (dwMilliseconds == INFINITE)
            mutex->gateFree.wait(gate, free);
        else if (!mutex->gateFree.wait_for(gate, std::chrono::milliseconds(dwMilliseconds), free))
            return WAIT_TIMEOUT;
        mutex->held = true;
    }

    DWORD result = WAIT_OBJECT_0;
    if (mutex->fd >= 0) {
        DWORD left = dwMilliseconds;
        if (dwMilliseconds != INFINITE) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            left =
                spent.count() >= (long)dwMilliseconds ? 0 : dwMilliseconds - (DWORD)spent.count();
        }
        result = TakeOwnerByte(mutex->fd, left);
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
            OpenGate(*mutex);
            if (result == WAIT_FAILED)
                SetLastError(layer::ErrorFromErrno(errno));
            return result;
        }
    }
    mutex->owner.store(self);
    mutex->count = 1;
    return result;
}

// ReleaseMutex: one release of the calling thread's ownership; the last one
// lets the next waiter in. A thread that does not own it gets
// ERROR_NOT_OWNER.
extern "C" BOOL WINAPI ReleaseMutex(HANDLE hMutex)
{
    std::shared_ptr<Mutex> mutex = Find(hMutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mutex->owner.load() != std::this_thread::get_id() || mutex->count == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->count > 0)
        return TRUE;
    mutex->owner.store(std::thread::id());
    if (mutex->fd >= 0) {
        WriteMark(mutex->fd, kFree);
        LockByte(mutex->fd, F_UNLCK, kOwnerByte, false);
    }
    OpenGate(*mutex);
    return TRUE;
}
