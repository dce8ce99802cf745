// kernel32's global memory. A fixed block's handle is its address; a movable
// block's handle is a token that is not an address at all, so that a caller
// who uses the handle as the pointer (instead of locking it) fails at once
// instead of working by luck. Every live block is in one table, so a stale or
// made-up handle is refused rather than followed.
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <unordered_map>

#include "platform/posix/layer.h"

namespace {

struct GlobalBlock {
    void* data;  // NULL for a movable block of size 0 (a discarded block)
    bool movable;
    unsigned lockCount;  // always 0 for a fixed block
};

std::mutex g_globalLock;
std::unordered_map<uintptr_t, GlobalBlock> g_blocks;
uintptr_t g_nextToken = 0;

// Movable handles count up from 0x10004 in steps of 16: never aligned as
// malloc aligns its blocks, so they cannot clash with a fixed block's address.
uintptr_t NewMovableToken()
{
    uintptr_t token = 0x10004 + g_nextToken;
    g_nextToken += 16;
    return token;
}

GlobalBlock* Find(HGLOBAL handle)
{
    auto it = g_blocks.find((uintptr_t)handle);
    return it == g_blocks.end() ? NULL : &it->second;
}

}  // namespace

// GlobalAlloc: GMEM_MOVEABLE gives a handle to lock, GMEM_FIXED (the default)
// the block's address itself; GMEM_ZEROINIT clears the block. A movable block
// of size 0 is created discarded (its lock gives NULL). Other flags are
// accepted and have no effect here.
extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    const bool movable = (uFlags & GMEM_MOVEABLE) != 0;
    void* data = NULL;
    if (dwBytes != 0 || !movable) {
        const size_t bytes = dwBytes != 0 ? dwBytes : 1;
        data = (uFlags & GMEM_ZEROINIT) ? sys::Calloc(1, bytes) : sys::Malloc(bytes);
        if (data == NULL) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return NULL;
        }
    }
    std::lock_guard<std::mutex> hold(g_globalLock);
    uintptr_t handle = movable ? NewMovableToken() : (uintptr_t)data;
    g_blocks[handle] = GlobalBlock{data, movable, 0};
    return (HGLOBAL)handle;
}

// GlobalLock: the block's address; for a movable block the lock count goes
// up by one. NULL for an unknown handle or a discarded block.
extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem)
{
    std::lock_guard<std::mutex> hold(g_globalLock);
    GlobalBlock* block = Find(hMem);
    if (block == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL;
    }
    if (block->data == NULL)
        return NULL;
    if (block->movable && block->lockCount < 0xFFFFFFFFu)
        block->lockCount++;
    return block->data;
}

// GlobalUnlock: non-zero while the movable block stays locked; 0 with
// NO_ERROR when this call unlocked it, 0 with ERROR_NOT_LOCKED when it was
// not locked. A fixed block has no lock count: the call has no effect.
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem)
{
    std::lock_guard<std::mutex> hold(g_globalLock);
    GlobalBlock* block = Find(hMem);
    if (block == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block->movable)
        return TRUE;
    if (block->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->lockCount != 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

// GlobalFree: NULL on success (a locked block is freed too), the handle
// itself when it names no block.
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem)
{
    if (hMem == NULL)
        return NULL;
    void* data;
    {
        std::lock_guard<std::mutex> hold(g_globalLock);
        auto it = g_blocks.find((uintptr_t)hMem);
        if (it == g_blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
        data = it->second.data;
        g_blocks.erase(it);
    }
    free(data);
    return NULL;
}
