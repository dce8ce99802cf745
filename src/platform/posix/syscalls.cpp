// The fault seam's table and the layer's wrappers over it. Each wrapper
// counts its call, fails it when the test's plan says so, and otherwise
// calls the function in its entry (the C library's, unless a test put one
// of its own there).
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/fault_seam.h"
#include "platform/posix/syscalls.h"
#include "platform/posix/win32.h"

namespace {

using fault_seam::Call;

// The C library's functions with fixed parameters, as the entries hold them
// (openat and fcntl take variable arguments).
#define LSTINST_SEAM_DEFAULT(Id, name, Result, params, args, failure) \
    Result Default##Id params                                         \
    {                                                                 \
        return ::name args;                                           \
    }
LSTINST_LAYER_SYSCALLS(LSTINST_SEAM_DEFAULT)
#undef LSTINST_SEAM_DEFAULT

struct Entry {
    const char* name;
    fault_seam::SyscallPointer defaultFunction;
    std::atomic<fault_seam::SyscallPointer> current;
    std::atomic<unsigned long> calls;
};

Entry g_table[] = {
#define LSTINST_SEAM_ENTRY(Id, name, Result, params, args, failure) \
    {#name,                                                         \
     (fault_seam::SyscallPointer)&Default##Id,                      \
     {(fault_seam::SyscallPointer)&Default##Id},                    \
     {0}},
    LSTINST_LAYER_SYSCALLS(LSTINST_SEAM_ENTRY)
#undef LSTINST_SEAM_ENTRY
};

enum class Plan { None, Nth, From, NthOfAny };

// The plan is set by a test between runs and read by every call: plain
// atomics, no lock, so that the seam costs one load when no plan is set.
std::atomic<bool> g_active{false};
std::atomic<Plan> g_plan{Plan::None};
std::atomic<int> g_planCall{0};
std::atomic<unsigned long> g_planCount{0};  // counted from the plan's base
std::atomic<unsigned long> g_planBase{0};   // the calls made before the plan
std::atomic<int> g_planError{0};
std::atomic<unsigned long> g_allCalls{0};
std::atomic<bool> g_injected{false};
std::atomic<int> g_injectedCall{0};
std::atomic<bool> g_moveFileExMissing{false};
std::atomic<long> g_lzCopyAnswer{0};
std::atomic<unsigned> g_fixedInfoLength{0};
std::atomic<int> g_messageBoxAnswer{IDOK};
std::atomic<unsigned> g_leadByteCodePage{0};
// Every call that has returned, counted whether or not a test counts: what
// BeginNameLookup asks to know that no news can have come in.
std::atomic<unsigned long> g_returned{0};
// Whether this thread's caller counts its calls itself (CallerJudgesNews).
thread_local bool t_callerJudges = false;
std::atomic<bool> g_onlyLayerCalls{false};

// Counts one call of `call`; the errno it must fail with, or 0.
int Injected(Call call)
{
    if (!g_active.load(std::memory_order_relaxed))
        return 0;
    unsigned long mine = g_table[call].calls.fetch_add(1) + 1;
    unsigned long all = g_allCalls.fetch_add(1) + 1;
    unsigned long n = g_planCount.load() + g_planBase.load();
    bool fails = false;
    switch (g_plan.load()) {
    case Plan::None: break;
    case Plan::Nth: fails = g_planCall.load() == call && mine == n; break;
    case Plan::From: fails = g_planCall.load() == call && mine >= n; break;
    case Plan::NthOfAny: fails = all == n; break;
    }
    if (!fails)
        return 0;
    g_injected = true;
    g_injectedCall = call;
    return g_plan.load() == Plan::NthOfAny ? fault_seam::TypicalError(call) : g_planError.load();
}

void SetPlan(Plan plan, int call, unsigned long n, int error)
{
    g_plan = Plan::None;
    g_planCall = call;
    g_planCount = n;
    g_planError = error;
    g_planBase = plan == Plan::NthOfAny ? g_allCalls.load() : g_table[call].calls.load();
    g_plan = plan;
    g_active = true;
}

}  // namespace

namespace layer {
namespace sys {

// A close that fails has still released its descriptor (Linux frees it
// whatever close answers), so a failed close or closedir is made after the
// real one.
bool ReleasesOnFailure(Call call)
{
    return call == fault_seam::kClose || call == fault_seam::kClosedir;
}

unsigned long ReturnedCalls()
{
    return g_returned.load();
}

// After the call: what it brought in is known from its return on.
void CountReturnedCall()
{
    g_returned.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Whether a call's answer may tell of what another process did. Data,
// sizes, names and errors may; a close or a link that succeeds answers only
// what this process knew it would hear: the descriptor was its own, and a
// name is linked only where the folder index said there was none. Those
// are not counted, so the lookup after an entry's last calls, the link of
// its new file and the closes, reads no notices again.
template <typename Result>
bool BringsNews(Call call, Result result)
{
    return !t_callerJudges &&
           (!(call == fault_seam::kClose || call == fault_seam::kLinkat) || result != 0);
}

}  // namespace

CallerJudgesNews::CallerJudgesNews() : outer_(t_callerJudges)
{
    t_callerJudges = true;
}

CallerJudgesNews::~CallerJudgesNews()
{
    t_callerJudges = outer_;
}

bool OnlyLayerCalls()
{
    return g_onlyLayerCalls.load();
}

#define LSTINST_SEAM_WRAPPER(Id, name, Result, params, args, failure)            \
    Result Id params                                                             \
    {                                                                            \
        typedef Result(*Function) params;                                        \
        Function function = (Function)g_table[fault_seam::k##Id].current.load(); \
        if (int error = Injected(fault_seam::k##Id)) {                           \
            if (ReleasesOnFailure(fault_seam::k##Id))                            \
                function args;                                                   \
            if (!t_callerJudges)                                                 \
                CountReturnedCall();                                             \
            errno = error;                                                       \
            return failure;                                                      \
        }                                                                        \
        Result result = function args;                                           \
        if (BringsNews(fault_seam::k##Id, result))                               \
            CountReturnedCall();                                                 \
        return result;                                                           \
    }
LSTINST_LAYER_SYSCALLS(LSTINST_SEAM_WRAPPER)
#undef LSTINST_SEAM_WRAPPER

}  // namespace sys

void DeclareOnlyLayerCalls(bool only)
{
    g_onlyLayerCalls = only;
}

}  // namespace layer

namespace fault_seam {

const char* CallName(Call call)
{
    return call >= 0 && call < kCallCount ? g_table[call].name : "";
}

bool CallByName(const char* name, Call* call)
{
    for (int i = 0; i < kCallCount; ++i) {
        if (strcmp(g_table[i].name, name) == 0) {
            *call = (Call)i;
            return true;
        }
    }
    return false;
}

int TypicalError(Call call)
{
    switch (call) {
    case kOpenat:
    case kStat:
    case kLstat:
    case kChmod:
    case kFchmod:
    case kFutimens:
    case kUnlink:
    case kLinkat:
    case kMkdir:
    case kSymlink:
    case kOpendir: return EACCES;
    case kWrite:
    case kFallocate:
    case kFsync: return ENOSPC;
    case kRename: return EXDEV;
    case kFcntl: return EAGAIN;
    case kInotifyInit1: return EMFILE;
    case kInotifyAddWatch: return ENOSPC;  // out of watches
    case kGetcwd:
    case kRealpath:
    case kReadlink: return ENOENT;
    case kDlopen:
    case kDlsym:
    case kMalloc:
    case kCalloc: return ENOMEM;
    default: return EIO;
    }
}

SyscallPointer GetSyscall(Call call)
{
    return g_table[call].current.load();
}

SyscallPointer DefaultSyscall(Call call)
{
    return g_table[call].defaultFunction;
}

void SetSyscall(Call call, SyscallPointer function)
{
    g_table[call].current = function != NULL ? function : g_table[call].defaultFunction;
}

unsigned long CallsMade(Call call)
{
    return g_table[call].calls.load();
}

unsigned long CallsMadeInAll()
{
    return g_allCalls.load();
}

void FailNth(Call call, unsigned long n, int error)
{
    SetPlan(Plan::Nth, call, n, error);
}

void FailFrom(Call call, unsigned long n, int error)
{
    SetPlan(Plan::From, call, n, error);
}

void FailNthOfAny(unsigned long n)
{
    SetPlan(Plan::NthOfAny, 0, n, 0);
}

bool FailureInjected()
{
    return g_injected.load();
}

Call InjectedCall()
{
    return (Call)g_injectedCall.load();
}

// The answers of the layer's own that a test sets: a setter and a getter each.
#define SEAM_SETTING(Type, Setter, Getter, variable)     \
    void Setter(Type value)                              \
    {                                                    \
        variable = value;                                \
    }                                                    \
    Type Getter()                                        \
    {                                                    \
        return variable.load(std::memory_order_relaxed); \
    }

SEAM_SETTING(bool, SetMoveFileExMissing, MoveFileExMissing, g_moveFileExMissing)
SEAM_SETTING(long, SetLzCopyAnswer, LzCopyAnswer, g_lzCopyAnswer)
SEAM_SETTING(unsigned, SetFixedInfoLength, FixedInfoLength, g_fixedInfoLength)
SEAM_SETTING(int, SetMessageBoxAnswer, MessageBoxAnswer, g_messageBoxAnswer)
SEAM_SETTING(unsigned, SetLeadByteCodePage, LeadByteCodePage, g_leadByteCodePage)

#undef SEAM_SETTING

void Reset()
{
    g_plan = Plan::None;
    g_planBase = 0;
    for (Entry& entry : g_table) {
        entry.current = entry.defaultFunction;
        entry.calls = 0;
    }
    g_allCalls = 0;
    g_injected = false;
    g_injectedCall = 0;
    g_moveFileExMissing = false;
    g_lzCopyAnswer = 0;
    g_fixedInfoLength = 0;
    g_messageBoxAnswer = IDOK;
    g_leadByteCodePage = 0;
    g_active = true;  // counting from now on
}

}  // namespace fault_seam
