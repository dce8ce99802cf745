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

// How many of these calls have returned in this process, every thread's,
// with the steps outside them that may bring news counted too
// (CountReturnedCall: the user's answer to a box). Only grows.
unsigned long ReturnedCalls();
void CountReturnedCall();

}  // namespace sys
}  // namespace layer

#endif
