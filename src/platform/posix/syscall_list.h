// Every system call the native layer makes, once: the table behind the fault
// seam (fault_seam.h) and the layer's wrappers (syscalls.h) are both made
// from this list, so a call cannot be added to one and missed by the other.
//
// X(Id, name, Result, (parameters), (arguments), failure value)
// `name` is the C library function the entry calls by default; a failure
// injected by a test returns `failure value` with errno set.
#ifndef LSTINST_POSIX_SYSCALL_LIST_H
#define LSTINST_POSIX_SYSCALL_LIST_H

#include <dirent.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define LSTINST_LAYER_SYSCALLS(X)                                                               \
    X(Openat, openat, int, (int dir, const char* path, int flags, mode_t mode),                 \
      (dir, path, flags, mode), -1)                                                             \
    X(Read, read, ssize_t, (int fd, void* buffer, size_t size), (fd, buffer, size), -1)         \
    X(Pread, pread, ssize_t, (int fd, void* buffer, size_t size, off_t at),                     \
      (fd, buffer, size, at), -1)                                                               \
    X(Write, write, ssize_t, (int fd, const void* buffer, size_t size), (fd, buffer, size), -1) \
    X(Close, close, int, (int fd), (fd), -1)                                                    \
    X(Lseek, lseek, off_t, (int fd, off_t offset, int whence), (fd, offset, whence), -1)        \
    X(Stat, stat, int, (const char* path, struct stat* st), (path, st), -1)                     \
    X(Lstat, lstat, int, (const char* path, struct stat* st), (path, st), -1)                   \
    X(Fstat, fstat, int, (int fd, struct stat* st), (fd, st), -1)                               \
    X(Fsync, fsync, int, (int fd), (fd), -1)                                                    \
    X(Fallocate, fallocate, int, (int fd, int mode, off_t offset, off_t length),                \
      (fd, mode, offset, length), -1)                                                           \
    X(Ftruncate, ftruncate, int, (int fd, off_t length), (fd, length), -1)                      \
    X(Fcntl, fcntl, int, (int fd, int command, struct flock* lock), (fd, command, lock), -1)    \
    X(Fchmod, fchmod, int, (int fd, mode_t mode), (fd, mode), -1)                               \
    X(Chmod, chmod, int, (const char* path, mode_t mode), (path, mode), -1)                     \
    X(Futimens, futimens, int, (int fd, const struct timespec* times), (fd, times), -1)         \
    X(Rename, rename, int, (const char* from, const char* to), (from, to), -1)                  \
    X(Unlink, unlink, int, (const char* path), (path), -1)                                      \
    X(Linkat, linkat, int, (int fromDir, const char* from, int toDir, const char* to, int how), \
      (fromDir, from, toDir, to, how), -1)                                                      \
    X(Mkdir, mkdir, int, (const char* path, mode_t mode), (path, mode), -1)                     \
    X(Symlink, symlink, int, (const char* target, const char* path), (target, path), -1)        \
    X(Readlink, readlink, ssize_t, (const char* path, char* buffer, size_t size),               \
      (path, buffer, size), -1)                                                                 \
    X(Realpath, realpath, char*, (const char* path, char* resolved), (path, resolved), NULL)    \
    X(Getcwd, getcwd, char*, (char* buffer, size_t size), (buffer, size), NULL)                 \
    X(Opendir, opendir, DIR*, (const char* path), (path), NULL)                                 \
    X(Readdir, readdir, struct dirent*, (DIR * listing), (listing), NULL)                       \
    X(Closedir, closedir, int, (DIR * listing), (listing), -1)                                  \
    X(InotifyInit1, inotify_init1, int, (int flags), (flags), -1)                               \
    X(InotifyAddWatch, inotify_add_watch, int, (int fd, const char* path, uint32_t mask),       \
      (fd, path, mask), -1)                                                                     \
    X(InotifyRmWatch, inotify_rm_watch, int, (int fd, int watch), (fd, watch), -1)              \
    X(Dlopen, dlopen, void*, (const char* path, int flags), (path, flags), NULL)                \
    X(Dlsym, dlsym, void*, (void* module, const char* name), (module, name), NULL)              \
    X(Dlclose, dlclose, int, (void* module), (module), -1)                                      \
    X(Malloc, malloc, void*, (size_t size), (size), NULL)                                       \
    X(Calloc, calloc, void*, (size_t count, size_t size), (count, size), NULL)

#endif
