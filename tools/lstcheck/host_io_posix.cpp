/*
 * Carries out the host side of lstcheck on POSIX systems: paths go through the layer's conversion
 * between host and Windows form, and the file calls then use the host path. A path that cannot be
 * converted gives an empty string, a missing kind or no action, depending on the function.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "host_io.h"
#include "platform/posix/layer.h"

std::string ArgumentToWinPath(const std::string& argument)
{
    std::string host = argument;
    if (host.empty())
        return "";
    // A relative name is completed first: "a.lst" typed in /work becomes "/work/a.lst".
    if (host[0] != '/') {
        char current[4096];
        if (getcwd(current, sizeof(current)) == NULL)
            return "";
        host = std::string(current) + "/" + host;
    }
    return layer::ToWinPath(host);
}

std::string CreateScratchFolder()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != NULL && *tmp != '\0' ? tmp : "/tmp") + "/lstcheck-XXXXXX";
    // mkdtemp overwrites the X's in the string itself, so pattern is the new folder's real path
    // afterwards.
    if (mkdtemp(&pattern[0]) == NULL)
        return "";
    std::string win = layer::ToWinPath(pattern);
    // Without a Windows path the caller could never name the folder to remove it, so it goes now.
    if (win.empty())
        rmdir(pattern.c_str());
    return win;
}

void RemoveScratchFolder(const std::string& winPath)
{
    std::string host;
    DWORD error = 0;
    if (winPath.empty() ||
        !layer::ToHostPath(winPath.c_str(), layer::Lookup::Existing, host, &error))
        return;
    // With an error code passed in, a failed removal is ignored instead of thrown.
    std::error_code ignored;
    std::filesystem::remove_all(host, ignored);
}

int PathKind(const std::string& winPath)
{
    std::string host;
    DWORD error = 0;
    struct stat st;
    // stat follows links: a link to a file counts as a file, a dangling one as missing.
    if (!layer::ToHostPath(winPath.c_str(), layer::Lookup::Existing, host, &error) ||
        stat(host.c_str(), &st) != 0)
        return PATH_IS_MISSING;
    if (S_ISREG(st.st_mode))
        return PATH_IS_FILE;
    return S_ISDIR(st.st_mode) ? PATH_IS_FOLDER : PATH_IS_OTHER;
}

long CallWithoutWaiting(BoxedCall call, void* context, std::string& boxText)
{
    boxText.clear();
    return call(context);
}
