// The native layer's fault seam as the tests use it (native build only): a
// guard that puts every entry back when a test ends, and a sweep that makes
// each call of a run fail in turn. docs/fault-seam.md describes the seam.
#ifndef LSTINST_TEST_FAULT_PLAN_H
#define LSTINST_TEST_FAULT_PLAN_H

#ifndef _WIN32

#include <functional>

#include "platform/posix/fault_seam.h"

namespace test_support {

// Resets the seam when made and when it goes: no plan, counts from 0, every
// entry the C library's, MoveFileExA present.
class SeamGuard {
public:
    SeamGuard() { fault_seam::Reset(); }
    ~SeamGuard() { fault_seam::Reset(); }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;
};

// One failed call of a sweep: which call it was (n from 1) and its kind.
struct SweptCall {
    unsigned long n;
    fault_seam::Call call;
};

// Runs prepare() and run() once without a fault to count run's calls, then,
// for n = 1, 2, ... up to that count, prepare() again (outside the count),
// run() with its nth call failing with the typical errno of the call's kind,
// and check(). `limit`, when not 0, stops after that many calls. Returns the
// calls of the clean run.
inline unsigned long SweepEachCall(const std::function<void()>& prepare,
                                   const std::function<void()>& run,
                                   const std::function<void(const SweptCall&)>& check,
                                   unsigned long limit = 0)
{
    SeamGuard guard;
    prepare();
    fault_seam::Reset();
    run();
    unsigned long total = fault_seam::CallsMadeInAll();
    unsigned long last = limit != 0 && limit < total ? limit : total;
    for (unsigned long n = 1; n <= last; ++n) {
        fault_seam::Reset();
        prepare();
        fault_seam::Reset();
        fault_seam::FailNthOfAny(n);
        run();
        SweptCall swept{n, fault_seam::InjectedCall()};
        bool injected = fault_seam::FailureInjected();
        fault_seam::Reset();
        if (injected)  // a run may take another way and make fewer calls
            check(swept);
    }
    return total;
}

}  // namespace test_support

#endif
#endif
