// Internal services of the native Win32 layer, shared by its parts. Nothing
// here is seen by the tool's core; the core sees only win32.h.
#ifndef LSTINST_POSIX_LAYER_H
#define LSTINST_POSIX_LAYER_H

#include <dirent.h>

#include <memory>
#include <string>

#include "platform/posix/syscalls.h"
#include "platform/posix/win32.h"
#include "winrules/szdd_header.h"
#include "winrules/win_names.h"

namespace layer {

// ---- Windows paths on the Linux file system (host_paths.cpp) -------------

// Where the drives live: $WINEPREFIX, else ${XDG_DATA_HOME:-$HOME/.local/share}/lstinst.
// The prefix gets dosdevices/c: -> ../drive_c, dosdevices/z: -> / and
// drive_c/windows/system32 where it lacks them.
const std::string& PrefixDir();

class HeldFolder;  // an indexed folder held open (below)

enum class Lookup {
    Existing,  // every component must exist
    MayCreate  // every component but the last must exist; a missing last one keeps its spelling
};

// Maps a Win32 path (drive letter, \ or / separators, relative to the current
// directory) to a host path. Each component is looked up ignoring letter case;
// ".." stops at the drive's root. Sets *error to a Win32 error code on failure.
// *fullPath, if given, gets the fully qualified Win32 path with each
// existing component spelled as on disk. *missing, if given, tells whether
// the folder index found no entry of the last component's name (a MayCreate
// lookup that succeeded for a file not there when the lookup began);
// *plainFile whether the folder index lists the last component as a regular
// file (not a link) when the lookup began. *folder, if given, gets the
// folder the last component is in, held open, where that folder's index
// answered for it (else NULL): a call reaches the name through it with no
// walk of the path (AtPathOf, OpenHostFile).
bool ToHostPath(LPCSTR winPath, Lookup lookup, std::string& host, DWORD* error,
                std::string* fullPath = NULL, bool* missing = NULL, bool* plainFile = NULL,
                std::shared_ptr<const HeldFolder>* folder = NULL);

// The reverse: a host path to its Win32 form on the drive whose target holds
// it (longest match). Empty string when no drive holds it.
std::string ToWinPath(const std::string& host);

// The full path GetFullPathNameA gives `winPath`, made from its spelling
// alone (and the current directory, for a relative one): "." and ".."
// applied, separators single, components trimmed as Windows trims them.
// False when it has none (an empty or UNC name, a current directory on no
// drive).
bool FullWinPathSpelling(LPCSTR winPath, std::string& full);

// ---- The ANSI code page (code_page.cpp) ----------------------------------

// Windows-1252 <-> UTF-8, for names on disk and for logs. Utf8ToAnsi
// spells a character the page lacks as Windows gives a name to a program:
// by its best fit where there is one (Omega as O), else '?', one for each
// UTF-16 unit. Utf8ToAnsiExact gives '?' for every character the page
// lacks, so that no other name's spelling comes out (for matching names).
std::string AnsiToUtf8(const char* ansi);
std::string Utf8ToAnsi(const std::string& utf8);
std::string Utf8ToAnsiExact(const std::string& utf8);

// The byte Windows spells a character of no Windows-1252 byte with, or -1
// (best_fit.cpp).
int BestFitWindows1252(unsigned codePoint);

// Whether `length` bytes are all ASCII, which both spell alike.
bool IsAscii(const char* text, size_t length);

// Letter case of the code page: UpperWindows1252 (winrules/win_names.h).

// ---- Names in host folders (folder_index.cpp) ----------------------------

// Until the folder index has its inotify descriptor, a folder is listed into
// an index of its names at its kIndexAtLookup-th lookup, which opens the
// descriptor; the lookups before are answered by the folder itself (a stat
// of the name, a listing where that spelling is not there). Once it is
// open, a folder is indexed at its first lookup.
constexpr unsigned kIndexAtLookup = 3;

// Starts one path lookup: takes in the changes to indexed folders reported
// since the last one.
void BeginNameLookup();

// The lookups of one call that looks up several paths (a rename's two) as
// one: the changes are taken in once, at the first, as a change made while
// the call runs is concurrent with it either way.
class OneLookup {
public:
    OneLookup();
    ~OneLookup();
    OneLookup(const OneLookup&) = delete;
    OneLookup& operator=(const OneLookup&) = delete;
};

// An indexed folder's descriptor: the one its listing was read through,
// kept while the index is and while any call that reaches a name through it
// still holds it, so that its number becomes another file's only once no
// call uses it.
class HeldFolder {
public:
    explicit HeldFolder(DIR* listing) : listing_(listing) {}
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int fd() const { return dirfd(listing_); }

private:
    DIR* listing_;
};
using HeldFolderRef = std::shared_ptr<const HeldFolder>;

// How a call of the *at() kind names the host path a lookup found: by its
// last name in `folder` where one is held, else by the whole path. `name`
// points into `host`.
struct AtPath {
    int dir;
    const char* name;
};

inline AtPath AtPathOf(const std::string& host, const HeldFolderRef& folder)
{
    if (!folder)
        return AtPath{AT_FDCWD, host.c_str()};
    return AtPath{folder->fd(), host.c_str() + host.find_last_of('/') + 1};
}

// Opens the host path a lookup found, as AtPathOf names it.
inline int OpenHostFile(const std::string& host, const HeldFolderRef& folder, int flags,
                        mode_t mode)
{
    AtPath at = AtPathOf(host, folder);
    return sys::Openat(at.dir, at.name, flags, mode);
}

// WayChanged: the known way given no longer holds; nothing was looked up.
enum class NameLookup { Found, Missing, NoFolder, WayChanged };

struct FolderIndex;  // the index of one host folder's names

// A walk through steady indexes made before, taken as made again: its
// indexes, FolderWaysVersion() when it was made, and the index of the folder
// it leads to where that one answered steadily too (else NULL).
struct KnownWayRef {
    FolderIndex* const* way;
    size_t count;
    unsigned long version;
    FolderIndex* leaf;
};

// The name in host folder `dir` that is `ansiName` apart from letter case
// (its exact spelling, `utf8Name`, first): `onDisk` gets the name as it is on disk,
// *plainFolder whether it is a folder for certain (not a link, nor of an
// unknown type) and *plainFile, if given, whether it is a regular file for
// certain (listed so, not a link). NoFolder when `dir` cannot be listed.
// `checkIdentity`: `dir` was reached through a link, so it may have been
// swapped unnoticed. *steady, if given, gets the index that answered when
// its answer holds with no further check until FolderWaysVersion() changes,
// else NULL. `known`, if given, is the way `dir` was reached by, which
// counts as walked again (its indexes used now), or WayChanged when it no
// longer holds. *folder, if given, gets `dir` held open where an index
// answered, else NULL.
NameLookup FindNameInFolder(const std::string& dir, const std::string& ansiName,
                            const std::string& utf8Name, bool checkIdentity, std::string& onDisk,
                            bool* plainFolder, bool* plainFile = NULL, FolderIndex** steady = NULL,
                            const KnownWayRef* known = NULL, HeldFolderRef* folder = NULL);

// Where the walk down a path on drive `letter`, whose root is `root`, starts:
// the folder the root leads to, when nothing can change that without a
// notice (so a folder's index there needs no check, and the kernel follows
// no link), else `root` itself.
std::string DriveWalkStart(char letter, const std::string& root);

// Counts the changes that could make a name found in a steady index lead
// elsewhere or nowhere: an index dropped, a name removed or filed beside one
// of the same folding, the drive links changed.
unsigned long FolderWaysVersion();

// The layer's own changes to a folder, for its index.
void NoteNameAdded(const std::string& hostPath, bool folder);
void NoteNameRemoved(const std::string& hostPath);

// Changes whenever <prefix>/dosdevices may have changed (at every call when
// changes to it cannot be watched), for those who keep what the links say.
unsigned long DriveLinksVersion();

// ---- Device names (device_names.cpp) -------------------------------------

enum class Device {
    None,     // an ordinary name
    Sink,     // NUL, AUX, COM1: takes the data, which goes nowhere
    Console,  // CON, CONIN$, CONOUT$: not a file to open
    Absent,   // PRN, LPT0-9, COM0, COM2-9: a port that is not there
    NoFolder  // any of them in a folder that is not there: a path not found
};

// The device the last component of a Win32 path names (src/winrules'
// rule: any extension, trailing blanks and dots), or Device::None.
Device DeviceOfName(LPCSTR winPath);

// Opens a device as Windows under Wine does: a descriptor of /dev/null for
// a sink, else -1 with *error ERROR_INVALID_HANDLE (the console),
// ERROR_FILE_NOT_FOUND (a port that is not there) or ERROR_PATH_NOT_FOUND
// (a folder that is not there).
int OpenDevice(Device device, DWORD* error);

// What CopyFileA, DeleteFileA and the like answer for a device name: a
// sink takes a copy (ERROR_SUCCESS) but is no file to copy from or delete
// (`asSource`: ERROR_INVALID_PARAMETER); the other devices refuse as
// OpenDevice does. As Wine answers the Windows build.
DWORD DeviceRefusal(Device device, bool asSource);

// ---- Files (kernel_files.cpp) --------------------------------------------

// Read-only is the absence of the owner's write bit, and the layer enforces
// it itself, so that root is refused as every Windows user would be.
bool IsReadOnly(const std::string& host);

enum class Open {
    Read,          // existing file, read access
    Write,         // existing file, write access
    CreateAlways,  // create or truncate, write access
    CreateNew      // create only if missing, write access
};

// Opens a Win32 path as CreateFileA does: directories refused, read-only
// files refused for writing or truncation. Returns a host descriptor, or -1
// with *error set.
int OpenWinFile(LPCSTR winPath, Open mode, DWORD* error, std::string* fullPath = NULL);

// The general form behind CreateFileA: `disposition` is one of CREATE_NEW ..
// TRUNCATE_EXISTING. *existed tells whether the file was there before;
// *fullPath, if given, gets the fully qualified path once the path is mapped;
// *sizeSeen, if given, the file's size when it was looked at before the
// open (0 for a file the open made).
int OpenWinFileAs(LPCSTR winPath, bool read, bool write, DWORD disposition, DWORD* error,
                  bool* existed, std::string* fullPath = NULL, uint64_t* sizeSeen = NULL);

// Reads until `size` bytes are in or the file ends, reading again after a
// signal: the count, or -1 with errno set. The layer's one read loop.
long ReadFull(int fd, void* buffer, size_t size);

// Writes all `size` bytes; false with errno set (a write that makes no
// progress counts as ENOSPC). *written, if given, gets what was written.
bool WriteFull(int fd, const void* buffer, size_t size, size_t* written);

// The Win32 error code for an errno value, as Windows reports the same
// fault (errno_map.cpp).
DWORD ErrorFromErrno(int error);

// Kernel handles for open host descriptors (the descriptor is closed by
// CloseHandle). FdFromHandle gives the descriptor at the handle's position;
// FdFromHandleAnyPosition for uses that do not depend on it (pread, fstat,
// close), which leave a rewind SetFilePointer put off still to be done.
// *fromStart, if given, tells whether the position was at the first byte.
HANDLE HandleFromFd(int fd);
int FdFromHandle(HANDLE handle, bool* fromStart = NULL);  // -1: not an open file
int FdFromHandleAnyPosition(HANDLE handle);

// ---- The first bytes of a file, read ahead (read_ahead.cpp) ---------------

// ReadFile's read from a file's first byte, as ReadFull: one smaller than
// the read-ahead reads that many bytes in the same call, kept for a copy
// of the file that follows (LZCopy) and for LZInit's header. The bytes
// given, or -1; *moved gets how far the descriptor's position went.
long ReadFromFirstByte(int fd, void* buffer, size_t size, size_t* moved);
// The first SZDD_HEADER_SIZE bytes of the file open on `fd`, while the last
// read from its first byte still stands; else false. The header a program
// reads, rewinds and hands to LZInit is then not read twice.
bool HeaderJustRead(int fd, uint8_t (&bytes)[SZDD_HEADER_SIZE]);
// Up to `size` bytes of the file open on `fd` from `at`, copied from what
// this thread read ahead while that stands: how many, 0 when none; *ended
// gets whether they reach the end of a file the read found whole.
size_t CopyReadAhead(int fd, uint64_t at, void* buffer, size_t size, bool* ended);
// A box, prompt or wait: what another process may have changed meanwhile is
// read again; and after a write, which may be to the same file, or a
// handle's close, whose descriptor may be another file's next.
void ForgetReadAhead();

// ---- GetTempFileNameA's file (kept_file.cpp) ------------------------------

// The file GetTempFileNameA has just made (`winPath` as it returned it,
// `fullPath` as a lookup spells it), kept open on `fd` for its reopen for
// writing by this process, the call that follows (TakeKeptFile). With
// `unnamedHost`, the file was made without a name (O_TMPFILE) and is given
// that name the moment anything could see it: the next path lookup, box,
// prompt, wait, or another keep (ForgetKeptFile), or the process's exit.
// Until then, MoveFileExA links it straight to its target and DeleteFileA
// just closes it.
// The names are moved in, and out again to the reopen and the rename.
void KeepCreatedFile(int fd, LPCSTR winPath, std::string fullPath,
                     std::string unnamedHost = std::string());
// The kept descriptor when `winPath` names it and nothing has used it yet,
// else -1.
int TakeKeptFile(LPCSTR winPath, std::string* fullPath);
// Gives a file without a name its name (or loses it, should the name be
// taken meanwhile); closes a kept descriptor no handle holds.
void ForgetKeptFile();
// The share mode of a handle just opened on `fd` (file_guard.cpp's marks):
// held at once, or, for the file without a name, from the moment it gets
// one while the handle is open (nobody can open a file that has no name);
// a handle closed first has held nothing.
void HoldHandleAgainstChange(int fd, bool denyWriting, bool denyDeleting);
// CloseHandle of `fd`: true when it is the file without a name, which stays
// open, the layer's, until it is named or deleted.
bool KeepUnnamedAtClose(int fd);
// The file without a name that `winPath` names, no handle open on it: its
// descriptor and the name it is to have, taken from the layer; else -1.
int TakeUnnamedFile(LPCSTR winPath, std::string* host);
// DeleteFileA of the file without a name: closed, nothing else to do.
bool DropUnnamedFile(LPCSTR winPath);
// Gives the file open on `fd` the name `host` (linkat of the descriptor
// itself, or of /proc/self/fd/N where the kernel refuses that; the folder
// index told), by its last name in `folder` where one is held; false with
// errno set (EEXIST: the name is taken).
bool LinkUnnamedFile(int fd, const std::string& host,
                     const HeldFolderRef& folder = HeldFolderRef());

// The process's umask, for the write bits of files made and made writable.
mode_t CurrentUmask();
// Whether the umask takes the owner's write bit from the files the layer
// makes: such a file is read-only from its making, so no reopen of it for
// writing may be served from the descriptor that made it.
bool UmaskMakesReadOnly();

// Win32 attributes of a host file, or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOfHost(const std::string& host);

// ---- Mutexes (kernel_sync.cpp) -------------------------------------------

// Closes `handle` when it is a mutex handle; false when it is not one.
bool CloseSyncHandle(HANDLE handle);

// ---- May this file be changed (file_guard.cpp) ---------------------------

enum class Change {
    Write,   // open it to write or truncate it, copy onto it
    Delete,  // remove its name
    Replace  // put another file in its place (MoveFileExA)
};

// The error Windows refuses `change` of the existing host file `host`
// (stat `st`, links followed) with, or ERROR_SUCCESS: a folder, a read-only
// file, the file of a library loaded by this process or another, a file
// another process holds with a share mode that excludes the change.
// `openFd`: an open of the file the caller has made already, asked in place
// of an open of its own; kMarksAskedLater leaves out what other opens hold,
// which the caller asks once its open is made (the stat's refusals first).
constexpr int kMarksAskedLater = -2;
DWORD RefusalToChange(const std::string& host, const struct stat& st, Change change,
                      int openFd = -1);

// Marks the file open on `fd` (opened for reading) as held against writing,
// against deleting, or as a loaded library's image, for every other open
// of it in any process, until `fd` is closed. False when a mark could not
// be set.
bool HoldAgainstChange(int fd, bool denyWriting, bool denyDeleting, bool loadedImage);

// The error Windows refuses to rename the host file `host` with, or
// ERROR_SUCCESS: another open holds it without FILE_SHARE_DELETE. Folders,
// read-only files and a loaded library's file may be renamed.
DWORD RefusalToMove(const std::string& host);

// ---- Modules (kernel_process.cpp) ----------------------------------------

// Finds a library file where LoadLibraryA (Load) or the version library
// (Version) looks for it: a name with a drive or from a root as it is; a
// relative one ("X.DLL", "APP\\X.DLL") beside the executable, then in the
// system directory and in the current directory (Load) or in the current
// directory and in the system directory (Version, which takes a name from
// ".\\" or "..\\" as it is). False with *error set when it is nowhere.
enum class LibrarySearch { Load, Version };
bool FindLibraryFile(LPCSTR name, LibrarySearch search, std::string& host, DWORD* error);

// Whether the host file (its stat) is the image of a library LoadLibraryA
// has loaded and not yet freed. Windows refuses to write, truncate, delete or replace
// such a file; the layer's file calls ask this before they do any of that.
bool IsLoadedModuleFile(const struct stat& st);

// ---- The user's side (user_boxes.cpp) ------------------------------------

// The Retry/Cancel prompt for a file that cannot be found. Answered by the
// letters of LSTINST_ANSWERS in turn (r retry, c cancel; Cancel once they
// run out), the answer said on standard error; else at the terminal when
// standard input and standard error are both terminals (Enter is Retry, an
// unknown answer asks again, the end of input is Cancel); else Cancel.
// Each prompt is logged as {"kind":"prompt","path":...,"answer":...}.
// Returns true for Retry.
bool PromptRetryCancel(LPCSTR winPath);

// A JSON string literal (quotes included) of Windows-1252 text.
std::string JsonString(const char* ansi);

// Appends one JSON line to the file named by LSTINST_BOXLOG, if set.
void AppendBoxLog(const std::string& jsonLine);

// ---- Disk sets (disk_set.cpp) ---------------------------------------------

// With LSTINST_DISKS=DIR1:DIR2:..., the Retry of the prompt for `winPath`
// inserts the next disk of the set into its drive, as a user would: the
// drive's link <prefix>/dosdevices/x:, when it points at a disk of the set,
// is pointed at the next one (the first after the last). Any other drive is
// left as it is.
// Each change is logged as {"kind":"disk","drive":"A:","disk":2,"path":...}.
// Returns the line that tells the user, or nothing when no disk changed.
std::string InsertNextDisk(LPCSTR winPath);

}  // namespace layer

// The layer's system calls (syscalls.h), for its parts outside namespace layer.
namespace sys = layer::sys;

#endif
