// The fault seam: every system call of the native layer goes through one
// table (syscall_list.h), which a test may change in its own process, as
// SQLite's os_unix.c lets its tests change its aSyscall[] table. A test can
// count the calls, make the Nth call of a kind (or of any kind) fail with an
// errno of its choice, put a function of its own in an entry, and make
// MoveFileExA answer ERROR_CALL_NOT_IMPLEMENTED as Windows 95 and 98 do.
//
// Nothing here is part of the Win32 interface: only tests include it. With
// no plan set the seam costs one relaxed atomic load per call.
// docs/fault-seam.md describes the use.
#ifndef LSTINST_POSIX_FAULT_SEAM_H
#define LSTINST_POSIX_FAULT_SEAM_H

#include "platform/posix/syscall_list.h"

namespace fault_seam {

enum Call {
#define LSTINST_SEAM_ID(Id, name, Result, params, args, failure) k##Id,
    LSTINST_LAYER_SYSCALLS(LSTINST_SEAM_ID)
#undef LSTINST_SEAM_ID
        kCallCount
};

// The C library name of an entry ("open", "inotify_add_watch"), and back.
const char* CallName(Call call);
bool CallByName(const char* name, Call* call);

// The errno a sweep injects for a call of that kind when it names none:
// ENOSPC for write, EIO for read, EACCES for open, EXDEV for rename, ENOMEM
// for the allocations, and so on (docs/fault-seam.md has the list).
int TypicalError(Call call);

// The function an entry calls, as a generic pointer; SetSyscall puts a
// function of the entry's own type there (NULL puts the C library's back).
typedef void (*SyscallPointer)(void);
SyscallPointer GetSyscall(Call call);
SyscallPointer DefaultSyscall(Call call);
void SetSyscall(Call call, SyscallPointer function);

// Calls made since the last Reset, of one kind and of all kinds.
unsigned long CallsMade(Call call);
unsigned long CallsMadeInAll();

// Plans, counted from when they are set. FailNth: the nth call of `call`
// fails with `error` (n from 1); FailFrom: that call and every later one of
// its kind. FailNthOfAny: the nth call of whatever kind fails, with
// TypicalError of its kind. Setting a plan replaces the one before.
void FailNth(Call call, unsigned long n, int error);
void FailFrom(Call call, unsigned long n, int error);
void FailNthOfAny(unsigned long n);

// Whether the plan has made a call fail, and which call it was.
bool FailureInjected();
Call InjectedCall();

// MoveFileExA answers ERROR_CALL_NOT_IMPLEMENTED, doing nothing, as on
// Windows 95 and 98.
void SetMoveFileExMissing(bool missing);
bool MoveFileExMissing();

// Answers of the layer's own that no failing system call gives, for the
// callers' handling of them. LZCopy answers `code` (one of LZ32's negative
// codes, such as LZERROR_GLOBLOCK, or LZERROR_BADOUTHANDLE for a destination
// that is open) at once, copying nothing; 0 puts the real LZCopy back.
void SetLzCopyAnswer(long code);
long LzCopyAnswer();
// VerQueryValueA gives `length` as the length of a root record it finds, as
// for a record shorter than VS_FIXEDFILEINFO; 0 puts the real length back.
void SetFixedInfoLength(unsigned length);
unsigned FixedInfoLength();
// MessageBoxA shows its box and returns `answer` instead of IDOK, as when the
// box cannot be shown (0) or Wine without a display answers (-1).
void SetMessageBoxAnswer(int answer);
int MessageBoxAnswer();
// IsDBCSLeadByte answers for the lead bytes of `codePage` (932, Shift-JIS:
// 0x81-0x9F and 0xE0-0xFC) instead of Windows-1252's none; 0 puts
// Windows-1252 back. Only IsDBCSLeadByte changes.
void SetLeadByteCodePage(unsigned codePage);
unsigned LeadByteCodePage();

// No plan, counts at 0, every entry at its default, MoveFileExA present,
// LZCopy, VerQueryValueA, MessageBoxA and IsDBCSLeadByte answering as they do.
void Reset();

}  // namespace fault_seam

#endif
