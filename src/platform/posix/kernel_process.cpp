// kernel32's process and module calls on Linux.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/posix/layer.h"

namespace {

// The file behind each library LoadLibraryA has handed out, with the count
// of loads not yet freed. Windows keeps a loaded module's file from being
// written, deleted or replaced while it is mapped; Linux would let either
// happen, and a truncated mapping ends the process with a bus error.
struct LoadedImage {
    dev_t device;
    ino_t inode;
    int loads;
    int fd;  // holds the image against other processes (file_guard.cpp)
};

std::mutex g_loadedLock;
std::map<HMODULE, LoadedImage> g_loaded;

void NoteLoaded(HMODULE module, const std::string& host, const struct stat& st)
{
    std::lock_guard<std::mutex> guard(g_loadedLock);
    auto found = g_loaded.find(module);
    if (found != g_loaded.end()) {
        ++found->second.loads;
        return;
    }
    int fd = sys::Open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd >= 0)
        layer::HoldAgainstChange(fd, true, false, true);
    g_loaded[module] = LoadedImage{st.st_dev, st.st_ino, 1, fd};
}

void NoteFreed(HMODULE module)
{
    std::lock_guard<std::mutex> guard(g_loadedLock);
    auto found = g_loaded.find(module);
    if (found == g_loaded.end() || --found->second.loads > 0)
        return;
    if (found->second.fd >= 0)
        sys::Close(found->second.fd);
    g_loaded.erase(found);
}

// The process's argument vector from /proc, as the kernel got it.
std::string ReadProcCommandLine()
{
    std::string raw;
    int fd = sys::Open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC, 0);
    if (fd >= 0) {
        char block[4096];
        long got;
        while ((got = layer::ReadFull(fd, block, sizeof(block))) > 0)
            raw.append(block, (size_t)got);
        sys::Close(fd);
    }
    return raw;
}

std::string ModuleHostPath(HMODULE module)
{
    if (module == NULL || module == GetModuleHandleA(NULL)) {
        char path[PATH_MAX];
        ssize_t length = sys::Readlink("/proc/self/exe", path, sizeof(path) - 1);
        return length > 0 ? std::string(path, (size_t)length) : "";
    }
    link_map* map = NULL;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == NULL || map->l_name == NULL)
        return "";
    return map->l_name;
}

}  // namespace

// GetCommandLineA: the program path followed by the arguments joined with
// single blanks, in the ANSI code page as Wine gives them (the host's are
// UTF-8). A program path holding a blank or tab is quoted so that the
// program name still ends where it should.
extern "C" LPSTR WINAPI GetCommandLineA(void)
{
    static std::string commandLine = [] {
        std::string raw = ReadProcCommandLine();
        std::string line;
        size_t start = 0;
        for (int index = 0; start < raw.size(); ++index) {
            size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            std::string argument = layer::Utf8ToAnsi(raw.substr(start, end - start));
            if (index == 0 && argument.find_first_of(" \t") != std::string::npos)
                argument = "\"" + argument + "\"";
            if (index > 0)
                line += ' ';
            line += argument;
            start = end + 1;
        }
        return line;
    }();
    return &commandLine[0];
}

// GetStartupInfoA: a process started from Linux gets no show-window request.
extern "C" void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo)
{
    memset(lpStartupInfo, 0, sizeof(*lpStartupInfo));
    lpStartupInfo->cb = sizeof(*lpStartupInfo);
}

// GetModuleHandleA: null names the executable itself; otherwise a library
// that is already loaded, or null.
extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName == NULL) {
        static HMODULE self = sys::Dlopen(NULL, RTLD_NOW);
        return self;
    }
    DWORD error;
    std::string host;
    if (!layer::ToHostPath(lpModuleName, layer::Lookup::Existing, host, &error)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return NULL;
    }
    return sys::Dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

// GetModuleFileNameA: the module's full Win32 path, on the drive whose
// target holds the file. A buffer too small gets the path cut and
// NUL-terminated, nSize returned and ERROR_INSUFFICIENT_BUFFER set.
extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string win = layer::ToWinPath(ModuleHostPath(hModule));
    if (win.empty() || nSize == 0) {
        SetLastError(win.empty() ? ERROR_MOD_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
        if (nSize > 0)
            lpFilename[0] = '\0';
        return 0;
    }
    if (win.size() >= nSize) {
        memcpy(lpFilename, win.c_str(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    memcpy(lpFilename, win.c_str(), win.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)win.size();
}

namespace layer {

namespace {

// A name with a drive ("C:") or from a root ("\\APP") names one file; any
// other is relative, "APP\\X.DLL" as much as "X.DLL".
bool IsRelativeName(LPCSTR name)
{
    if (name[0] == '\\' || name[0] == '/')
        return false;
    return !(((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':');
}

// "." or ".." as the first component: "..\\APP\\X.DLL".
bool StartsFromThisFolder(LPCSTR name)
{
    size_t dots = strspn(name, ".");
    return (dots == 1 || dots == 2) && (name[dots] == '\\' || name[dots] == '/');
}

}  // namespace

// Windows' search for a library named by a relative path: beside the
// executable, then in the system directory and in the current directory,
// whose order the version library swaps; the version library also takes a
// name from "." or ".." as it stands. The first place that holds the name
// (a folder too) is the one.
bool FindLibraryFile(LPCSTR name, LibrarySearch search, std::string& host, DWORD* error)
{
    if (!IsRelativeName(name) || (search == LibrarySearch::Version && StartsFromThisFolder(name)))
        return ToHostPath(name, Lookup::Existing, host, error);
    std::string self = ToWinPath(ModuleHostPath(NULL));
    std::string beside = self.substr(0, self.find_last_of('\\') + 1) + name;
    std::string system = std::string("C:\\windows\\system32\\") + name;
    const std::string load[] = {beside, system, name};
    const std::string version[] = {beside, name, system};
    for (const std::string& candidate : search == LibrarySearch::Load ? load : version)
        if (ToHostPath(candidate.c_str(), Lookup::Existing, host, error))
            return true;
    *error = ERROR_FILE_NOT_FOUND;
    return false;
}

}  // namespace layer

// LoadLibraryA: loads an ELF shared object, whatever its file name, found
// where Windows looks for a library; only a regular file. While it is
// loaded its file is held against writing, deleting and replacing by any
// process (file_guard.cpp).
extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (lpLibFileName == NULL || *lpLibFileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    DWORD error;
    std::string host;
    if (!layer::FindLibraryFile(lpLibFileName, layer::LibrarySearch::Load, host, &error)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return NULL;
    }
    // Only a regular file is loaded: dlopen of a FIFO would wait for a
    // writer. A folder found on the way ends the search, as on Windows.
    struct stat st;
    bool found = sys::Stat(host.c_str(), &st) == 0;
    if (!found || !S_ISREG(st.st_mode)) {
        SetLastError(found && S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND);
        return NULL;
    }
    HMODULE module = sys::Dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    SetLastError(module != NULL ? ERROR_SUCCESS : ERROR_BAD_EXE_FORMAT);
    if (module != NULL)
        NoteLoaded(module, host, st);
    return module;
}

// GetProcAddress: an exported function by name; ordinals are not supported.
extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (hModule == NULL || ((UINT_PTR)lpProcName >> 16) == 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return NULL;
    }
    void* symbol = sys::Dlsym(hModule, lpProcName);
    SetLastError(symbol != NULL ? ERROR_SUCCESS : ERROR_PROC_NOT_FOUND);
    return (FARPROC)symbol;
}

// FreeLibrary: drops one reference to a loaded library.
extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    if (hLibModule == NULL || sys::Dlclose(hLibModule) != 0)
        return FALSE;
    NoteFreed(hLibModule);
    return TRUE;
}

bool layer::IsLoadedModuleFile(const struct stat& st)
{
    std::lock_guard<std::mutex> guard(g_loadedLock);
    for (const auto& loaded : g_loaded)
        if (loaded.second.device == st.st_dev && loaded.second.inode == st.st_ino)
            return true;
    return false;
}
