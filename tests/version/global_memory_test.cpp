// The layer's global memory: movable handles are not pointers, locks count.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// The count goes from 0 to 2 through two locks at one address, then back to 0 through two unlocks;
// a third unlock is an error.
TEST(GlobalMemory, MovableBlockIsReachedOnlyThroughItsLock)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_NE(nullptr, handle);
    char* first = (char*)GlobalLock(handle);
    ASSERT_NE(nullptr, first);
    EXPECT_NE((void*)handle, (void*)first);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(0, first[i]);
    EXPECT_EQ(first, GlobalLock(handle));

    EXPECT_TRUE(GlobalUnlock(handle));  // still locked once
    // A marker value, so that the next check shows the unlock itself cleared the error. FALSE with
    // no error means the last lock is gone; FALSE with an error means there was none.
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(handle));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    EXPECT_FALSE(GlobalUnlock(handle));
    EXPECT_EQ(158u, GetLastError());  // ERROR_NOT_LOCKED

    // GlobalFree gives null on success and hands the handle back on failure, as the second free
    // below shows.
    EXPECT_EQ(nullptr, GlobalFree(handle));
    EXPECT_EQ(nullptr, GlobalLock(handle));  // a freed handle is refused
    EXPECT_EQ(handle, GlobalFree(handle));
}

TEST(GlobalMemory, FixedBlockIsItsOwnHandle)
{
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ((void*)handle, GlobalLock(handle));
    EXPECT_EQ(nullptr, GlobalFree(handle));
}

TEST(GlobalMemory, LockedBlockCanBeFreedAndEmptyMovableBlockHasNoAddress)
{
    HGLOBAL locked = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(nullptr, GlobalLock(locked));
    EXPECT_EQ(nullptr, GlobalFree(locked));

    // Zero bytes still give a valid handle that must be freed, though locking it yields null.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, GlobalLock(empty));
    EXPECT_EQ(nullptr, GlobalFree(empty));
}

TEST(GlobalMemory, MadeUpHandlesAreRefused)
{
    int onStack = 0;
    EXPECT_EQ(nullptr, GlobalLock((HGLOBAL)&onStack));
    EXPECT_FALSE(GlobalUnlock((HGLOBAL)&onStack));
    EXPECT_EQ((HGLOBAL)&onStack, GlobalFree((HGLOBAL)&onStack));
}

}  // namespace
