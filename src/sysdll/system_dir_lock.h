// One setup at a time in the system directory.
#ifndef LSTINST_SYSTEM_DIR_LOCK_H
#define LSTINST_SYSTEM_DIR_LOCK_H

#include "platform/platform.h"

// The named mutex every run of the tool holds while it decides on a DLL of
// the system directory and replaces it: first in the global namespace, so
// that runs in other sessions wait too, else in the session's own.
#define SYSTEM_DIR_MUTEX_GLOBAL "Global\\LstinstSystemDirectory"
#define SYSTEM_DIR_MUTEX_LOCAL "LstinstSystemDirectory"

// Waits until no other run holds the mutex and takes it. Returns its
// handle, or NULL when no mutex can be had: the run then goes on unguarded,
// as a tool without the lock would.
HANDLE LockSystemDirectory(void);

// Lets the mutex go and closes it; NULL is ignored.
void UnlockSystemDirectory(HANDLE lock);

#endif
