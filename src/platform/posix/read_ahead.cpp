// The first bytes of a file, read ahead. A small ReadFile from a file's
// first byte (a header's) reads up to kReadAhead bytes in the same call, so
// that the copy of a small file that follows on the same thread (LZCopy,
// with pread) reads it no more. Each thread keeps its own: no lock, and no
// thread waits on another's read.
//
// The bytes stand for the file while the layer's count of calls that may
// bring news, sys::ReturnedCalls(), is what their read made it: nothing the
// program has learnt since can follow a change to them, so a read of them
// now may be taken as made then, as for the change notices
// (folder_index.cpp). The count is taken before the read, and the read's
// own calls added, so that another thread's call that returns meanwhile
// leaves them standing for nothing. A box, prompt or wait, a write that has
// ended and a handle's close forget them, by a count of their own taken
// before the read too. Only in a program that reaches the system through
// the layer alone (DeclareOnlyLayerCalls): another could learn of a change
// with calls of its own.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <new>

#include "platform/posix/layer.h"

namespace layer {
namespace {

// Enough for most files of an installation medium, small against the cost
// of a read.
constexpr size_t kReadAhead = size_t(64) << 10;

struct ReadAhead {
    int fd = -1;
    unsigned long calls = 0;
    unsigned long forgets = 0;
    size_t size = 0;         // bytes read from the first
    bool wholeFile = false;  // the read came up short: the file ended there
    uint8_t bytes[kReadAhead];
};
thread_local std::unique_ptr<ReadAhead> t_ahead;  // made at the thread's first
std::atomic<unsigned long> g_forgets{0};          // boxes, waits, writes ended, closes

// This thread's bytes of `fd`, while they stand; else NULL.
const ReadAhead* Standing(int fd)
{
    const ReadAhead* ahead = t_ahead.get();
    if (ahead == NULL || ahead->fd != fd || !sys::OnlyLayerCalls() ||
        ahead->forgets != g_forgets.load(std::memory_order_acquire) ||
        ahead->calls != sys::ReturnedCalls())
        return NULL;
    return ahead;
}

}  // namespace

long ReadFromFirstByte(int fd, void* buffer, size_t size, size_t* moved)
{
    *moved = 0;
    bool small = sys::OnlyLayerCalls() && size < kReadAhead;
    if (small && !t_ahead)
        t_ahead.reset(new (std::nothrow) ReadAhead);
    ReadAhead* ahead = small ? t_ahead.get() : NULL;
    if (ahead == NULL) {  // a large read, another program, or no memory
        long got = ReadFull(fd, buffer, size);
        *moved = got > 0 ? (size_t)got : 0;
        return got;
    }
    ahead->fd = -1;
    unsigned long forgets = g_forgets.load(std::memory_order_acquire);
    unsigned long calls = sys::ReturnedCalls();
    ssize_t got;
    do {
        got = sys::Read(fd, ahead->bytes, kReadAhead);
        ++calls;
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    size_t given = (size_t)got < size ? (size_t)got : size;
    memcpy(buffer, ahead->bytes, given);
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
    ahead->calls = calls;
    ahead->forgets = forgets;
    ahead->size = (size_t)got;
    ahead->wholeFile = (size_t)got < kReadAhead;
    ahead->fd = fd;
    return (long)given;
}

bool HeaderJustRead(int fd, uint8_t (&bytes)[SZDD_HEADER_SIZE])
{
    const ReadAhead* ahead = Standing(fd);
    if (ahead == NULL || ahead->size < SZDD_HEADER_SIZE)
        return false;
    memcpy(bytes, ahead->bytes, SZDD_HEADER_SIZE);
    return true;
}

size_t CopyReadAhead(int fd, uint64_t at, void* buffer, size_t size, bool* ended)
{
    *ended = false;
    const ReadAhead* ahead = Standing(fd);
    if (ahead == NULL || at > ahead->size)
        return 0;
    size_t left = ahead->size - (size_t)at;
    size_t copied = left < size ? left : size;
    memcpy(buffer, ahead->bytes + at, copied);
    *ended = ahead->wholeFile && copied == left;
    return copied;
}

void ForgetReadAhead()
{
    g_forgets.fetch_add(1, std::memory_order_release);
}

}  // namespace layer
