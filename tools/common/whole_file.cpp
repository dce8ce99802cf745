/*
 * Writes data to a scratch file in the target's folder, forces it to disk and closes it, and only
 * then renames it over the target. WriteWholeFile runs the other three functions in that order,
 * since renaming before the sync could put the target's name on data not yet on disk. Failures
 * come back as false or NULL, with errno for the cause.
 */
#include "whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

FILE* CreateScratchFile(const std::string& target, std::string* path)
{
    // Attempts 0, 1 and 99 try ".tmp", ".tmp1" and ".tmp99". Exclusive creation fails with EEXIST
    // on a taken name, the one error that another name can cure.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = target + ".tmp" + (attempt > 0 ? std::to_string(attempt) : std::string());
#ifdef _WIN32
        int fd =
            _open(path->c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
#endif
        if (fd >= 0) {
            FILE* file = fdopen(fd, "wb");
            if (file == NULL) {
                close(fd);
                remove(path->c_str());
            }
            return file;
        }
        if (errno != EEXIST)
            return NULL;
    }
    return NULL;
}

bool CloseScratchFile(FILE* file)
{
    bool ok = fflush(file) == 0;
#ifdef _WIN32
    ok = ok && _commit(_fileno(file)) == 0;
#else
    ok = ok && fsync(fileno(file)) == 0;
#endif
    int error = errno;
    if (fclose(file) != 0)
        return false;
    errno = error;
    return ok;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
#ifdef _WIN32
    // The C library's rename does not replace an existing file here.
    if (remove(to.c_str()) == 0 && rename(from.c_str(), to.c_str()) == 0)
        return true;
#endif
    return false;
}

bool WriteWholeFile(const std::string& target, const void* data, size_t size)
{
    std::string scratch;
    FILE* file = CreateScratchFile(target, &scratch);
    if (file == NULL)
        return false;
    bool written = size == 0 || fwrite(data, 1, size, file) == size;
    int error = errno;
    // The close stands first so that it runs even after a short write.
    if (!CloseScratchFile(file) || !written || !ReplaceFile(scratch, target)) {
        // After a short write the errno saved before the close is kept; otherwise the close or the
        // rename set it. It is restored because remove may change it.
        if (written)
            error = errno;
        remove(scratch.c_str());
        errno = error;
        return false;
    }
    return true;
}
