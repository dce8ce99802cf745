// kernel32's directory search: FindFirstFileA, FindNextFileA, FindClose.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/posix/layer.h"

namespace {

struct FindSearch {
    std::vector<WIN32_FIND_DATAA> matches;
    size_t next = 0;
};

std::mutex g_searchLock;
std::unordered_set<FindSearch*> g_searches;

// What may stand at the end of a pattern once the name is used up: stars,
// and a final "." or ".*", which match a name without an extension in the
// DOS manner ("README.*" finds README).
bool MatchesEndOfName(const char* pattern)
{
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0' || strcmp(pattern, ".") == 0 || strcmp(pattern, ".*") == 0;
}

// The platform's wildcards: '*' any run of characters, '?' any one
// character, letter case ignored; "*.*" matches every name.
bool MatchesPattern(const char* pattern, const char* name)
{
    if (strcmp(pattern, "*.*") == 0)
        return true;
    const char* star = NULL;
    const char* resume = NULL;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || UpperWindows1252((unsigned char)*pattern) ==
                                          UpperWindows1252((unsigned char)*name)) {
            ++pattern;
            ++name;
        } else if (star != NULL) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    return MatchesEndOfName(pattern);
}

FILETIME ToFileTime(const timespec& time)
{
    // 100-nanosecond intervals since 1601-01-01.
    uint64_t ticks = ((uint64_t)time.tv_sec + 11644473600ull) * 10000000ull + time.tv_nsec / 100;
    return FILETIME{(DWORD)ticks, (DWORD)(ticks >> 32)};
}

bool FillFindData(const std::string& host, const std::string& ansiName, WIN32_FIND_DATAA& data)
{
    struct stat st;
    if (sys::Stat(host.c_str(), &st) != 0 || ansiName.size() >= MAX_PATH)
        return false;
    memset(&data, 0, sizeof(data));
    data.dwFileAttributes = layer::AttributesOfHost(host);
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        data.nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
        data.nFileSizeLow = (DWORD)st.st_size;
    }
    memcpy(data.cFileName, ansiName.c_str(), ansiName.size() + 1);
    return true;
}

// The order NTFS (and Wine) returns names in: by their UTF-16 code units,
// each letter upper-cased, so that "MFC_" comes before "MFC\u00e9", and
// that before "MFC\u20ac" (byte 0x80). Every byte counts (lstrcmpiA passes
// over the soft hyphen, which would leave two names unordered). A character
// the page lacks counts as the byte Windows spells it with.
bool NameOrder(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b)
{
    const unsigned char* x = (const unsigned char*)a.cFileName;
    const unsigned char* y = (const unsigned char*)b.cFileName;
    for (; *x != 0 && UpperWindows1252(*x) == UpperWindows1252(*y); ++x, ++y) {
    }
    return Windows1252ToUnicode(UpperWindows1252(*x)) < Windows1252ToUnicode(UpperWindows1252(*y));
}

}  // namespace

// FindFirstFileA: the entries of one directory that match the last component
// of `lpFileName`, in name order as NTFS returns them. A search with no match
// fails with ERROR_FILE_NOT_FOUND; a missing directory with
// ERROR_PATH_NOT_FOUND, a file in the directory's place with
// ERROR_INVALID_NAME, a directory that cannot be listed with
// ERROR_ACCESS_DENIED, as Wine answers the Windows build.
extern "C" HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (lpFileName == NULL || *lpFileName == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = lpFileName;
    size_t cut = path.find_last_of("\\/");
    std::string directory = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? path : path.substr(cut + 1);
    if (directory.size() == 2 && directory[1] == ':')
        directory += '\\';
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    // The folder's own failures as Windows reports them: a folder that is
    // not there is a missing path, a file named as a folder an invalid
    // name, a folder that cannot be listed access denied.
    DWORD error;
    std::string hostDir;
    if (!layer::ToHostPath(directory.c_str(), layer::Lookup::Existing, hostDir, &error)) {
        SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    DIR* listing = sys::Opendir(hostDir.c_str());
    if (listing == NULL) {
        SetLastError(errno == ENOENT    ? ERROR_PATH_NOT_FOUND
                     : errno == ENOTDIR ? ERROR_INVALID_NAME
                                        : layer::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }

    // A drive's root has no "." or ".." entries on Windows. ".." stops at the
    // root, so the root is the folder that is its own parent.
    std::string parent;
    bool atRoot = layer::ToHostPath((directory + (directory.back() == '.' ? "\\.." : "..")).c_str(),
                                    layer::Lookup::Existing, parent, &error) &&
                  parent == hostDir;

    auto* search = new FindSearch;
    while (const dirent* entry = sys::Readdir(listing)) {
        std::string name = entry->d_name;
        if (atRoot && (name == "." || name == ".."))
            continue;
        // Matched as spelled exactly ('?' matching only a wildcard), given
        // as Windows spells it.
        WIN32_FIND_DATAA data;
        if (MatchesPattern(pattern.c_str(), layer::Utf8ToAnsiExact(name).c_str()) &&
            FillFindData(hostDir + "/" + name, layer::Utf8ToAnsi(name), data))
            search->matches.push_back(data);
    }
    sys::Closedir(listing);

    if (search->matches.empty()) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->matches.begin(), search->matches.end(), NameOrder);
    *lpFindFileData = search->matches[search->next++];
    std::lock_guard<std::mutex> guard(g_searchLock);
    g_searches.insert(search);
    return (HANDLE)search;
}

static FindSearch* SearchFromHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(g_searchLock);
    auto found = g_searches.find((FindSearch*)handle);
    return found == g_searches.end() ? NULL : *found;
}

// FindNextFileA: the next match, or FALSE with ERROR_NO_MORE_FILES.
extern "C" BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    FindSearch* search = SearchFromHandle(hFindFile);
    if (search == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next == search->matches.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = search->matches[search->next++];
    return TRUE;
}

// FindClose: ends a search and frees its handle.
extern "C" BOOL WINAPI FindClose(HANDLE hFindFile)
{
    FindSearch* search = SearchFromHandle(hFindFile);
    if (search == NULL) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(g_searchLock);
        g_searches.erase(search);
    }
    delete search;
    return TRUE;
}
