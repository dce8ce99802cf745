#include "sysdll/system_dir_lock.h"

HANDLE LockSystemDirectory(void)
{
    // An ordinary user may not create a global object; a run that can write
    // the system directory can.
    HANDLE mutex = CreateMutexA(NULL, FALSE, SYSTEM_DIR_MUTEX_GLOBAL);
    if (mutex == NULL)
        mutex = CreateMutexA(NULL, FALSE, SYSTEM_DIR_MUTEX_LOCAL);
    if (mutex == NULL)
        return NULL;
    // WAIT_ABANDONED: a run ended while it held the mutex. Every replacement
    // is whole, so what it left is a DLL to decide on as any other.
    DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return NULL;
    }
    return mutex;
}

void UnlockSystemDirectory(HANDLE lock)
{
    if (lock == NULL)
        return;
    ReleaseMutex(lock);
    CloseHandle(lock);
}
