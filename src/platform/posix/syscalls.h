// The layer's system calls, each through its entry of the fault seam's
// table (fault_seam.h). The layer calls these, never the C library's own,
// so that a test can make any of them fail.
#ifndef LSTINST_POSIX_SYSCALLS_H
#define LSTINST_POSIX_SYSCALLS_H

#include <stdint.h>

#include "platform/posix/syscall_list.h"

namespace layer {
namespace sys {

#define LSTINST_SEAM_DECLARE(Id, name, Result, params, args, failure) Result Id params;
LSTINST_LAYER_SYSCALLS(LSTINST_SEAM_DECLARE)
#undef LSTINST_SEAM_DECLARE

// An open of a path as it is: relative to the current folder, or absolute.
inline int Open(const char* path, int flags, mode_t mode)
{
    return Openat(AT_FDCWD, path, flags, mode);
}

// How many of these calls have returned in this process, every thread's,
// with answers that may bring news (not a close or a link that succeeds),
// and the steps outside them that may bring news counted too
// (CountReturnedCall: the user's answer to a box). Only grows.
unsigned long ReturnedCalls();
void CountReturnedCall();

// While one is in scope, this thread's calls are not counted when they
// return: the caller looks at each answer at once and counts it
// (CountReturnedCall) unless it answered only what the program knew it
// would, before anything learnt from it can reach another thread. Counting
// late, never taking a count back, keeps ReturnedCalls() growing.
class CallerJudgesNews {
public:
    CallerJudgesNews();
    ~CallerJudgesNews();
    CallerJudgesNews(const CallerJudgesNews&) = delete;
    CallerJudgesNews& operator=(const CallerJudgesNews&) = delete;

private:
    bool outer_;
};

// Whether the program has declared that it reaches the system through these
// calls alone (DeclareOnlyLayerCalls): only then does a ReturnedCalls()
// that has not moved mean the program can have learnt nothing since.
bool OnlyLayerCalls();

}  // namespace sys

// The program declares that it reaches the system only through this layer,
// no system call of its own (layer_only_program.cpp, linked into the native
// lstinst; off by default): then a lookup with no call of the layer since
// the last read of the change notices reads them no more, and LZInit takes
// the header a ReadFile has just read (HeaderJustRead).
void DeclareOnlyLayerCalls(bool only);

}  // namespace layer

#endif
