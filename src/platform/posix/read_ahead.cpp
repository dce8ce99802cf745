// The first bytes of a file, read ahead. A small ReadFile from a file's
// first byte (a header's) reads up to kReadAhead bytes in the same call, so
// that the copy of a small file that follows (LZCopy, with pread) reads it
// no more.
//
// The bytes stand for the file while the layer's count of calls that may
// bring news, sys::ReturnedCalls(), is what it was right after their read:
// nothing the program has learnt since can follow a change to them, so a
// read of them now may be taken as made then, as for the change notices
// (folder_index.cpp). A box, prompt or wait, or the handle's close, forgets
// them too. Only in a program that reaches the system through the layer
// alone (DeclareOnlyLayerCalls): another could learn of a change with calls
// of its own.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/posix/layer.h"

namespace layer {
namespace {

// Enough for most files of an installation medium, small against the cost
// of a read.
constexpr size_t kReadAhead = size_t(64) << 10;

struct ReadAhead {
    std::atomic<int> fd{-1};  // forgotten by a store without the lock
    unsigned long calls = 0;
    size_t size = 0;         // bytes read from the first
    bool wholeFile = false;  // the read came up short: the file ended there
    uint8_t bytes[kReadAhead];
};
std::mutex g_lock;
ReadAhead g_ahead;

// g_lock held.
bool Stands(int fd)
{
    return sys::OnlyLayerCalls() && g_ahead.fd == fd && g_ahead.calls == sys::ReturnedCalls();
}

// g_lock held.
void Remember(int fd, size_t size, bool wholeFile)
{
    g_ahead.calls = sys::ReturnedCalls();
    g_ahead.size = size;
    g_ahead.wholeFile = wholeFile;
    g_ahead.fd = fd;
}

}  // namespace

long ReadFromFirstByte(int fd, void* buffer, size_t size, size_t* moved)
{
    *moved = 0;
    if (!sys::OnlyLayerCalls() || size >= kReadAhead) {
        long got = ReadFull(fd, buffer, size);
        if (got >= SZDD_HEADER_SIZE && sys::OnlyLayerCalls()) {
            std::lock_guard<std::mutex> guard(g_lock);
            memcpy(g_ahead.bytes, buffer, SZDD_HEADER_SIZE);
            Remember(fd, SZDD_HEADER_SIZE, false);
        }
        *moved = got > 0 ? (size_t)got : 0;
        return got;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_ahead.fd = -1;
    ssize_t got;
    do {
        got = sys::Read(fd, g_ahead.bytes, kReadAhead);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    size_t given = (size_t)got < size ? (size_t)got : size;
    memcpy(buffer, g_ahead.bytes, given);
    *moved = (size_t)got;
    if (given < size) {
        // A short read of a regular file is its end; anything else, a file
        // growing or a device, is read on as ReadFull does.
        long more = ReadFull(fd, (char*)buffer + given, size - given);
        if (more < 0)
            return -1;
        *moved += (size_t)more;
        return (long)(given + (size_t)more);
    }
    Remember(fd, (size_t)got, (size_t)got < kReadAhead);
    return (long)given;
}

bool HeaderJustRead(int fd, uint8_t (&bytes)[SZDD_HEADER_SIZE])
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!Stands(fd) || g_ahead.size < SZDD_HEADER_SIZE)
        return false;
    memcpy(bytes, g_ahead.bytes, SZDD_HEADER_SIZE);
    return true;
}

size_t CopyReadAhead(int fd, uint64_t at, void* buffer, size_t size, bool* ended)
{
    *ended = false;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!Stands(fd) || at > g_ahead.size)
        return 0;
    size_t left = g_ahead.size - (size_t)at;
    size_t copied = left < size ? left : size;
    memcpy(buffer, g_ahead.bytes + at, copied);
    *ended = g_ahead.wholeFile && copied == left;
    return copied;
}

void ForgetReadAhead()
{
    g_ahead.fd = -1;
}

void ForgetReadAheadOf(int fd)
{
    g_ahead.fd.compare_exchange_strong(fd, -1);
}

}  // namespace layer
