// Names of recently used host folders, indexed by their case-folded
// Windows-1252 spelling, so that a lookup that ignores letter case lists a
// folder once rather than at every name.
//
// An index is right only while it follows every change to its folder. The
// layer's own creates, deletes and renames update it at once; inotify tells
// of every change, this process's or another's, before the call that made it
// returns, and the notices are taken in at the start of each path lookup. So
// a name that another process added, removed or renamed before the lookup
// began is seen, whatever the file system's time stamp granularity (a folder's
// change time can stay the same across two changes in one clock tick, so it
// is no sound signal by itself). Where inotify cannot be had, no index is
// kept and each lookup lists the folder.
//
// The inotify descriptor behind the indexes pays only in a process that
// looks a folder up again and again: a short one that opens a source and a
// target would pay more for its setup and for its release at exit (the
// kernel waits for a grace period) than it saves. So while there is none, a
// folder is indexed at its third lookup, its first two answered as where no
// index is kept (a small memory counts them), and the descriptor is opened
// with the first index. From then on a folder is indexed at its first
// lookup, as a listing into an index costs about what one more look at the
// folder would.
//
// A folder's index also depends on the folders above it: the index of the
// folder it was reached through watches the entry that leads to it, and one
// that is removed or renamed drops every index below. A folder reached
// through a symbolic link (a drive's root always is) may be swapped without
// its parent knowing, so it is checked to be the same folder (device and
// inode) once per lookup, unless the way to it is watched: a drive's root
// whose links (its own, and any that its target leads through) are watched
// by name and every folder above them and its target for its own move or
// removal needs no check, and a path on that drive is then spelled from the
// target itself. A few
// indexes are kept, the least recently used dropped first, a folder's
// indexes below it with it.
//
// The index of a folder whose parent has an index too keeps the descriptor
// its listing was read through (HeldFolder): a name in the folder is then
// opened, made and linked relative to it, and the kernel walks no path
// above. Only there: the kernel sends a folder's own notice of its removal
// once nothing keeps it open, while the index above tells of the removal
// by the folder's name at once, and dropping that index drops this one.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/posix/folder_names.h"
#include "platform/posix/layer.h"

namespace layer {

struct FolderIndex {
    std::string path;  // the host path it was reached by
    int watch = -1;
    dev_t device = 0;
    ino_t inode = 0;
    unsigned long lastUse = 0;  // the lookup that last used it
    unsigned long checked = 0;  // the lookup that last checked its identity
    bool pathWatched = false;   // reached through a drive link whose way is watched
    bool aboveWatched = false;  // listed while the index above watched its entry
    FolderNames names;
    HeldFolderRef folder;  // the listing's descriptor, kept open
};

// Closing a descriptor of our own tells nothing new.
HeldFolder::~HeldFolder()
{
    sys::CallerJudgesNews judge;
    sys::Closedir(listing_);
}

namespace {

constexpr size_t kMaxIndexes = 16;
constexpr size_t kRememberedFolders = 32;  // folders looked up before the descriptor
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// A folder looked up while there is no descriptor.
struct LookedUp {
    std::string path;
    unsigned lookups = 0;
    unsigned long lastUse = 0;
};

std::mutex g_lock;
int g_notices = -2;  // the inotify descriptor; -2 before the first index, -1 when there is none
int g_drivesWatch = -1;
unsigned long g_lookup = 0;
unsigned long g_drivesVersion = 0;
std::atomic<unsigned long> g_waysVersion{0};  // changed under g_lock, read by anyone
std::vector<std::unique_ptr<FolderIndex>> g_indexes;
std::set<int> g_aboveWatches;  // the folders above the drives' targets and their links
// The links that drives' targets are reached through, by the watch of the
// folder each is in: a change of one of these names re-points a drive.
std::map<int, std::set<std::string>> g_wayLinks;
std::vector<LookedUp> g_lookedUp;

// Where each drive's paths start, as DriveWalkStart found it.
struct DriveStart {
    std::string root;  // the drive's root, a link or a folder
    std::string start;
    unsigned long version = 0;  // g_drivesVersion then; 0 for never found
};
DriveStart g_driveStarts[26];

// What the last read of the notices left: whether it emptied the queue, and
// sys::ReturnedCalls() with its own reads, where they told of anything.
bool g_noticesRead = false;
unsigned long g_callsAtRead = 0;

void FoldInPlace(std::string& ansi)
{
    for (char& c : ansi)
        c = (char)UpperWindows1252((unsigned char)c);
}

// The spelling a name is filed under: upper-cased as CharUpperA does. Names
// that have no Windows-1252 spelling cannot be asked for and are not filed;
// an ASCII name is its own spelling.
bool FoldedName(const std::string& onDisk, std::string& folded)
{
    if (IsAscii(onDisk.data(), onDisk.size())) {
        folded = onDisk;
    } else {
        folded = Utf8ToAnsi(onDisk);
        if (AnsiToUtf8(folded.c_str()) != onDisk)
            return false;
    }
    FoldInPlace(folded);
    return true;
}

std::string FoldedAnsi(const std::string& ansi)
{
    std::string folded = ansi;
    FoldInPlace(folded);
    return folded;
}

void WaysChanged()
{
    g_waysVersion.fetch_add(1, std::memory_order_relaxed);
}

// The drive links may lead elsewhere now: whatever was read of them, and
// every way through them, is to be found again.
void DrivesChanged()
{
    ++g_drivesVersion;
    WaysChanged();
}

// A new name changes no way already found, unless its folding was filed
// already: a lookup of its exact spelling finds it now. A name filed again
// as a folder where it was not, or the other way, may change how the ways
// through it are checked.
// False when the name was filed so already.
bool AddName(FolderIndex& index, const std::string& onDisk, bool folder, bool file = false)
{
    std::string key;
    if (onDisk == "." || onDisk == ".." || !FoldedName(onDisk, key))
        return false;
    FolderNames::Filing filing = index.names.File(key, onDisk, folder, file);
    if (filing == FolderNames::Filing::Retyped || filing == FolderNames::Filing::AddedBesideFolding)
        WaysChanged();
    return filing != FolderNames::Filing::Unchanged;
}

// A name removed may have been on a way, unless it was a regular file.
void RemoveName(FolderIndex& index, const std::string& onDisk)
{
    std::string key;
    bool wasFile = false;
    if (FoldedName(onDisk, key) && index.names.Remove(key, onDisk, &wasFile) && !wasFile)
        WaysChanged();
}

// Folders' paths mostly differ in length or in their last letter, and
// share a long beginning: those are looked at first.
FolderIndex* FindIndex(const char* dir, size_t length)
{
    if (length == 0)
        return NULL;
    for (const auto& index : g_indexes) {
        const std::string& path = index->path;
        if (path.size() == length && path.back() == dir[length - 1] &&
            memcmp(path.data(), dir, length) == 0)
            return index.get();
    }
    return NULL;
}

FolderIndex* FindIndex(const std::string& dir)
{
    return FindIndex(dir.data(), dir.size());
}

bool IsAtOrBelow(const std::string& path, const std::string& top)
{
    return path.compare(0, top.size(), top) == 0 &&
           (path.size() == top.size() || path[top.size()] == '/');
}

bool IsIndexWatch(int watch)
{
    for (const auto& index : g_indexes) {
        if (index->watch == watch)
            return true;
    }
    return false;
}

// Ends a watch that no index uses any more (indexes of one folder reached by
// two paths share its watch).
void ReleaseWatch(int watch)
{
    if (IsIndexWatch(watch) || g_aboveWatches.count(watch) != 0 || watch == g_drivesWatch)
        return;
    sys::InotifyRmWatch(g_notices, watch);
}

// Counts one lookup of `dir` while there is no descriptor: true when this
// one is to list it into an index.
bool CountLookup(const std::string& dir)
{
    LookedUp* entry = NULL;
    for (LookedUp& folder : g_lookedUp) {
        if (folder.path == dir)
            entry = &folder;
    }
    if (entry == NULL) {
        if (g_lookedUp.size() < kRememberedFolders) {
            g_lookedUp.emplace_back();
            entry = &g_lookedUp.back();
        } else {  // the one least recently looked up makes room
            entry = &g_lookedUp.front();
            for (LookedUp& folder : g_lookedUp) {
                if (folder.lastUse < entry->lastUse)
                    entry = &folder;
            }
        }
        entry->path = dir;
        entry->lookups = 0;
    }
    ++entry->lookups;
    entry->lastUse = g_lookup;
    if (entry->lookups < kIndexAtLookup)
        return false;
    if (entry != &g_lookedUp.back())
        *entry = std::move(g_lookedUp.back());
    g_lookedUp.pop_back();
    return true;
}

// Drops the indexes of `top` and of every folder below it (`top` is a copy:
// it may be the path of an index dropped).
void DropFrom(std::string top)
{
    for (size_t i = 0; i < g_indexes.size();) {
        if (!IsAtOrBelow(g_indexes[i]->path, top)) {
            ++i;
            continue;
        }
        int watch = g_indexes[i]->watch;
        g_indexes.erase(g_indexes.begin() + (long)i);
        WaysChanged();
        ReleaseWatch(watch);
        i = 0;  // the list changed under us
    }
}

void DropAll()
{
    while (!g_indexes.empty())
        DropFrom(g_indexes.front()->path);
}

// A drive's way changed: every drive may lead elsewhere now, and its way is
// watched again when next used.
void ForgetDriveWays()
{
    std::set<int> above;
    above.swap(g_aboveWatches);
    g_wayLinks.clear();
    DropAll();
    DrivesChanged();
    for (int watch : above)
        ReleaseWatch(watch);
}

// Folds one change notice into the indexes of its folder. False when it
// told of nothing they did not hold: a new name filed already (the
// program's own, filed when it made it, or one a listing found).
bool TakeNotice(const inotify_event& event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        DropAll();  // notices were lost: nothing indexed can be trusted
        DrivesChanged();
        return true;
    }
    if (event.wd == g_drivesWatch) {
        DropAll();  // a drive may lead elsewhere now
        DrivesChanged();
        if (event.mask & kSelfEvents)
            g_drivesWatch = -1;
        return true;
    }
    if ((event.mask & kSelfEvents) && g_aboveWatches.count(event.wd) != 0) {
        ForgetDriveWays();  // a folder above a drive's target or link moved or went
        return true;
    }
    auto links = g_wayLinks.find(event.wd);
    if (links != g_wayLinks.end() && (event.mask & kNameEvents) && event.len != 0) {
        if (links->second.count(event.name) != 0) {
            ForgetDriveWays();  // a link on a drive's way was made, removed or replaced
            return true;
        }
        if (!IsIndexWatch(event.wd))
            return false;  // another name beside the link, in a folder not indexed
    }
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        if (event.len == 0)
            return true;
        // A name moved in may have replaced a file of that name: news.
        bool news = (event.mask & IN_MOVED_TO) != 0;
        std::string name = event.name;
        for (const auto& index : g_indexes) {  // a new name drops no index
            if (index->watch == event.wd)
                news = AddName(*index, name, (event.mask & IN_ISDIR) != 0) || news;
        }
        return news;
    }
    // The rest may drop indexes, so the paths are taken first.
    std::vector<std::string> affected;
    for (const auto& index : g_indexes) {
        if (index->watch == event.wd)
            affected.push_back(index->path);
    }
    for (const std::string& path : affected) {
        if (event.mask & kSelfEvents) {
            DropFrom(path);
            continue;
        }
        if (event.len == 0)
            continue;
        std::string name = event.name;
        DropFrom(path + "/" + name);  // IN_DELETE, IN_MOVED_FROM
        if (FolderIndex* index = FindIndex(path))
            RemoveName(*index, name);
    }
    return true;
}

// Takes in every notice that has arrived. One read is enough when it leaves
// room for another notice: the queue was empty then. True when the queue was
// seen empty; *news gets whether the reads told of anything the indexes did
// not hold (a failed read does).
bool TakeNotices(bool* news)
{
    alignas(inotify_event) char buffer[16384];
    *news = false;
    for (;;) {
        ssize_t got = sys::Read(g_notices, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            bool emptied = got < 0 && errno == EAGAIN;
            *news = *news || !emptied;
            return emptied;
        }
        for (ssize_t at = 0; at < got;) {
            const inotify_event* event = (const inotify_event*)(buffer + at);
            *news = TakeNotice(*event) || *news;
            at += (ssize_t)(sizeof(inotify_event) + event->len);
        }
        if ((size_t)got + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof(buffer))
            return true;
    }
}

// Whether a read of the notices now could take in nothing the last one did
// not. Another process's change is known to us only through something this
// process learns: a system call's answer, or the user's. When the program
// reaches the system through this layer alone, every such answer is one of
// sys::ReturnedCalls(), counted once the call has returned, by every thread
// (the LZ32 writer's writes too; not a close, a link, an unnamed file made
// or a write of every byte that succeeded, nor a read of the notices that
// told of nothing new: the program knew those answers before); a thread
// that learns something from
// another has it after that one's count. So while the count is what the
// last read left, which emptied the queue, whatever another process did
// since is concurrent with this lookup, which may be taken as made at that
// read. A program that makes system calls of its own is never trusted so.
bool NoticesTakenAlready()
{
    return sys::OnlyLayerCalls() && g_noticesRead && sys::ReturnedCalls() == g_callsAtRead;
}

// A child of fork() shares the parent's notices, and each notice goes to one
// reader only: the child starts afresh with its own.
void LockForFork()
{
    g_lock.lock();
}

void UnlockAfterFork()
{
    g_lock.unlock();
}

void ForgetNoticesInChild()
{
    if (g_notices >= 0)
        sys::Close(g_notices);
    g_notices = -2;
    g_noticesRead = false;
    g_drivesWatch = -1;
    g_indexes.clear();  // their watches are the parent's
    g_aboveWatches.clear();
    g_wayLinks.clear();
    g_lookedUp.clear();
    for (DriveStart& drive : g_driveStarts)
        drive = DriveStart();
    DrivesChanged();
    g_lock.unlock();
}

// The lock of everything here; its first use prepares for fork().
std::mutex& IndexLock()
{
    static const bool registered =
        pthread_atfork(LockForFork, UnlockAfterFork, ForgetNoticesInChild) == 0;
    (void)registered;
    return g_lock;
}

// Opens the inotify descriptor, for the first index, and watches the
// drives' folder. False when no index can be kept.
bool StartNotices()
{
    if (g_notices != -2)
        return g_notices >= 0;
    g_notices = sys::InotifyInit1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_notices < 0)
        return false;
    std::string drives = PrefixDir() + "/dosdevices";
    g_drivesWatch =
        sys::InotifyAddWatch(g_notices, drives.c_str(), kNameEvents | kSelfEvents | IN_ONLYDIR);
    if (g_drivesWatch < 0) {
        sys::Close(g_notices);  // without the drives watched, nothing can be kept
        g_notices = -1;
        return false;
    }
    DrivesChanged();  // the links read before the watch may have changed since
    g_lookedUp.clear();
    return true;
}

// Makes room for one more index: the least recently used goes, the deepest
// first among those used last by the same lookup, as a lookup uses every
// folder above the one it reaches.
void MakeRoom()
{
    while (g_indexes.size() >= kMaxIndexes) {
        FolderIndex* oldest = g_indexes.front().get();
        for (const auto& index : g_indexes) {
            if (index->lastUse < oldest->lastUse ||
                (index->lastUse == oldest->lastUse && index->path.size() > oldest->path.size()))
                oldest = index.get();
        }
        DropFrom(oldest->path);
    }
}

// A link met on the way to a drive's target: the folder it is in, and its name.
struct WayLink {
    std::string folder;
    std::string name;
};

// Pushes the components of `path` so that the first is popped first.
void PushComponents(const char* path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    for (const char* at = path; *at != '\0';) {
        const char* end = strchrnul(at, '/');
        if (end != at)
            parts.emplace_back(at, (size_t)(end - at));
        at = *end == '/' ? end + 1 : end;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Follows the absolute path `way` one component at a time, as the kernel
// does, to the folder it names (*resolved), noting every link met on the
// way. False when a component cannot be read or the links loop.
bool FollowWay(const std::string& way, std::string* resolved, std::vector<WayLink>& links)
{
    constexpr int kMostLinks = 40;  // where the kernel gives up too
    std::vector<std::string> pending;
    PushComponents(way.c_str(), pending);
    std::string at;  // "" for the root
    int linksMet = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            size_t slash = at.rfind('/');
            at.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        std::string next = at + "/" + part;
        struct stat st;
        if (sys::Lstat(next.c_str(), &st) != 0)
            return false;
        if (!S_ISLNK(st.st_mode)) {
            at = std::move(next);
            continue;
        }
        char target[PATH_MAX];
        ssize_t length = sys::Readlink(next.c_str(), target, sizeof(target) - 1);
        if (length <= 0 || ++linksMet > kMostLinks)
            return false;
        target[length] = '\0';
        links.push_back(WayLink{at.empty() ? "/" : at, std::move(part)});
        if (target[0] == '/')
            at.clear();
        PushComponents(target, pending);
    }
    *resolved = at.empty() ? "/" : at;
    return true;
}

// Watches `folder` and every folder above it for being moved or removed.
bool WatchFoldersUpTo(const std::string& folder)
{
    if (folder.size() <= 1)
        return true;  // the root is neither
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        int watch = sys::InotifyAddWatch(g_notices, folder.substr(0, end).c_str(),
                                         IN_MASK_ADD | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR);
        if (watch < 0)
            return false;
        g_aboveWatches.insert(watch);
        if (end == std::string::npos)
            return true;
    }
}

// A drive's root (<prefix>/dosdevices/x:, a link or a folder) can be trusted
// to be the folder its index lists, with no check at each lookup, when
// nothing can change where it leads without a notice: the drives' folder is
// watched and reached through no link, every other link its way leads
// through is watched by its name in its folder, and every folder above its
// target or one of those links is watched for being moved or removed (the
// target itself is, by its own index). *target, if given, gets the folder
// the root leads to.
bool WatchWayToDrive(const std::string& dir, std::string* target = NULL)
{
    std::string drives = PrefixDir() + "/dosdevices";
    if (g_drivesWatch < 0 || dir.compare(0, drives.size() + 1, drives + "/") != 0 ||
        dir.find('/', drives.size() + 1) != std::string::npos)
        return false;
    char resolved[PATH_MAX];
    if (sys::Realpath(drives.c_str(), resolved) == NULL || drives != resolved)
        return false;
    std::string way;
    std::vector<WayLink> links;
    if (!FollowWay(dir, &way, links) || sys::Realpath(dir.c_str(), resolved) == NULL ||
        way != resolved)
        return false;
    std::string above = way.substr(0, way.rfind('/'));
    if (!WatchFoldersUpTo(above))
        return false;
    for (const WayLink& link : links) {
        if (link.folder == drives)
            continue;  // the drive's own link: the drives' folder is watched
        int watch = sys::InotifyAddWatch(
            g_notices, link.folder.c_str(),
            IN_MASK_ADD | kNameEvents | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR);
        if (watch < 0)
            return false;
        g_aboveWatches.insert(watch);  // before anything else can fail: no watch is lost
        g_wayLinks[watch].insert(link.name);
        if (!WatchFoldersUpTo(link.folder))
            return false;
    }
    if (target != NULL)
        *target = std::move(way);
    return true;
}

// Lists `dir` into a new index, watched before it is read so that a change
// made during the listing is not lost. NULL when `dir` cannot be watched and
// listed (a folder that may be searched but not listed still has names that
// can be found by their exact spelling).
FolderIndex* BuildIndex(const std::string& dir, bool throughLink)
{
    MakeRoom();  // before the watch: a dropped index may share it
    int watch =
        sys::InotifyAddWatch(g_notices, dir.c_str(), kNameEvents | kSelfEvents | IN_ONLYDIR);
    if (watch < 0)
        return NULL;
    DIR* listing = sys::Opendir(dir.c_str());
    struct stat st;
    if (listing == NULL || sys::Fstat(dirfd(listing), &st) != 0) {
        if (listing != NULL)
            sys::Closedir(listing);
        ReleaseWatch(watch);
        return NULL;
    }
    std::unique_ptr<FolderIndex> index(new FolderIndex);
    index->path = dir;
    index->watch = watch;
    index->device = st.st_dev;
    index->inode = st.st_ino;
    index->checked = g_lookup;
    index->pathWatched = throughLink && WatchWayToDrive(dir);
    index->aboveWatched = !throughLink;
    while (const dirent* entry = sys::Readdir(listing))
        AddName(*index, entry->d_name, entry->d_type == DT_DIR, entry->d_type == DT_REG);
    // The listing's descriptor is kept where the folder above has an index,
    // whose notices tell of this folder's removal (and which, dropped, drops
    // this one). Any other index learns of that from its own notice, which
    // the kernel holds back while anything keeps the folder open.
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && FindIndex(dir.data(), slash) != NULL)
        index->folder = std::make_shared<const HeldFolder>(listing);
    else
        sys::Closedir(listing);
    g_indexes.push_back(std::move(index));
    return g_indexes.back().get();
}

// The listing of `dir` for one lookup, where no index can be kept.
NameLookup ScanFolder(const std::string& dir, const std::string& ansiName, const std::string& exact,
                      std::string& onDisk, bool* plainFolder)
{
    *plainFolder = false;
    struct stat st;
    if (sys::Lstat((dir + "/" + exact).c_str(), &st) == 0) {
        onDisk = exact;
        return NameLookup::Found;
    }
    DIR* listing = sys::Opendir(dir.c_str());
    if (listing == NULL)
        return NameLookup::NoFolder;
    std::string wanted = FoldedAnsi(ansiName);
    NameLookup result = NameLookup::Missing;
    while (const dirent* entry = sys::Readdir(listing)) {
        std::string key;
        std::string name = entry->d_name;
        if (name != "." && name != ".." && FoldedName(name, key) && key == wanted) {
            onDisk = name;
            result = NameLookup::Found;
            break;
        }
    }
    sys::Closedir(listing);
    return result;
}

}  // namespace

namespace {
thread_local int t_oneLookupDepth = 0;
thread_local bool t_oneLookupBegun = false;
}  // namespace

OneLookup::OneLookup()
{
    ++t_oneLookupDepth;
}

OneLookup::~OneLookup()
{
    if (--t_oneLookupDepth == 0)
        t_oneLookupBegun = false;
}

void BeginNameLookup()
{
    if (t_oneLookupDepth > 0) {
        if (t_oneLookupBegun)
            return;
        t_oneLookupBegun = true;
    }
    std::lock_guard<std::mutex> guard(IndexLock());
    ++g_lookup;
    if (g_notices < 0 || NoticesTakenAlready())
        return;
    // A read that tells of nothing new is not counted as a call returned, so
    // that it leaves what depends on the count standing: the first bytes a
    // ReadFile has read ahead of a copy from them.
    unsigned long before = sys::ReturnedCalls();
    bool news;
    {
        sys::CallerJudgesNews judge;
        g_noticesRead = TakeNotices(&news);
    }
    if (news)
        sys::CountReturnedCall();
    g_callsAtRead = before + (news ? 1 : 0);
}

NameLookup FindNameInFolder(const std::string& dir, const std::string& ansiName,
                            const std::string& utf8Name, bool checkIdentity, std::string& onDisk,
                            bool* plainFolder, bool* plainFile, FolderIndex** steady,
                            const KnownWayRef* known, HeldFolderRef* folder)
{
    if (plainFile != NULL)
        *plainFile = false;
    if (steady != NULL)
        *steady = NULL;
    if (folder != NULL)
        folder->reset();
    std::lock_guard<std::mutex> guard(IndexLock());
    if (known != NULL) {
        if (g_waysVersion.load(std::memory_order_relaxed) != known->version)
            return NameLookup::WayChanged;  // an index on the way may be gone
        for (size_t i = 0; i < known->count; ++i)
            known->way[i]->lastUse = g_lookup;
    }
    if (g_notices == -1)
        return ScanFolder(dir, ansiName, utf8Name, onDisk, plainFolder);

    FolderIndex* index = known != NULL && known->leaf != NULL ? known->leaf : FindIndex(dir);
    // An index listed while nothing watched the entry that leads to it (a
    // link, or a folder above with no index yet) stays checked, even once
    // the folder above has an index: what happened before is not known.
    if (index != NULL && (checkIdentity || !index->aboveWatched) && !index->pathWatched &&
        index->checked != g_lookup) {
        struct stat st;
        if (sys::Stat(dir.c_str(), &st) != 0 || st.st_dev != index->device ||
            st.st_ino != index->inode) {
            DropFrom(dir);
            index = NULL;
        } else {
            index->checked = g_lookup;
        }
    }
    if (index == NULL && ((g_notices < 0 && !CountLookup(dir)) || !StartNotices() ||
                          (index = BuildIndex(dir, checkIdentity)) == NULL))
        return ScanFolder(dir, ansiName, utf8Name, onDisk, plainFolder);
    index->lastUse = g_lookup;
    if (folder != NULL)
        *folder = index->folder;  // the folder found at `dir` now, as its index is
    // Held with no check at a lookup: the index's identity is never checked
    // again, and whatever changes it comes as a notice.
    if (steady != NULL && (index->pathWatched || (!checkIdentity && index->aboveWatched)))
        *steady = index;

    const FolderName* chosen = index->names.FindFolded(FoldedAnsi(ansiName), utf8Name);
    if (chosen == NULL)
        return NameLookup::Missing;
    onDisk = chosen->onDisk;
    *plainFolder = chosen->folder;
    if (plainFile != NULL)
        *plainFile = chosen->file;
    return NameLookup::Found;
}

void NoteNameAdded(const std::string& hostPath, bool folder)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return;
    std::lock_guard<std::mutex> guard(IndexLock());
    if (FolderIndex* index = FindIndex(hostPath.data(), slash))
        AddName(*index, hostPath.substr(slash + 1), folder);
}

void NoteNameRemoved(const std::string& hostPath)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return;
    std::lock_guard<std::mutex> guard(IndexLock());
    DropFrom(hostPath);
    if (FolderIndex* index = FindIndex(hostPath.data(), slash))
        RemoveName(*index, hostPath.substr(slash + 1));
}

unsigned long DriveLinksVersion()
{
    std::lock_guard<std::mutex> guard(IndexLock());
    if (g_notices < 0 || g_drivesWatch < 0)
        DrivesChanged();  // unwatched: read the links every time
    return g_drivesVersion;
}

std::string DriveWalkStart(char letter, const std::string& root)
{
    std::lock_guard<std::mutex> guard(IndexLock());
    int slot = (letter | 0x20) - 'a';
    if (g_notices < 0 || g_drivesWatch < 0 || slot < 0 || slot >= 26)
        return root;
    DriveStart& drive = g_driveStarts[slot];
    if (drive.version != g_drivesVersion || drive.root != root) {
        std::string target;
        drive.root = root;
        drive.start = WatchWayToDrive(root, &target) && target != "/" ? target : root;
        drive.version = g_drivesVersion;
    }
    return drive.start;
}

unsigned long FolderWaysVersion()
{
    return g_waysVersion.load(std::memory_order_relaxed);
}

}  // namespace layer
