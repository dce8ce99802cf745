// Message boxes that never hold a test up. Natively a box waits for Enter
// only when standard input and standard error are terminals, so the test
// program reads its input from /dev/null. Under Wine with no display a box returns at once.
#ifndef LSTINST_TEST_BOXES_H
#define LSTINST_TEST_BOXES_H

#include <cstdio>

namespace test_boxes {

inline bool DetachInput()
{
#ifndef _WIN32
    return std::freopen("/dev/null", "r", stdin) != nullptr;
#else
    return true;
#endif
}

inline const bool kBoxesNeverWait = DetachInput();

}  // namespace test_boxes

#endif
