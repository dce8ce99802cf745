// Building and taking apart paths in MAX_PATH buffers. The backslash is the
// only separator and every test looks at one byte. A path never grows past
// MAX_PATH - 1 characters. The two joining operations fail alike: they return
// their output buffer, or NULL with the output empty when the path would not
// fit; AddBackslash and SplitPath leave their buffer as it was.
#ifndef LSTINST_PATH_OPS_H
#define LSTINST_PATH_OPS_H

#include "platform/platform.h"

// Selector of SplitPath; the lowest set bit decides.
#define SPLIT_FILE_NAME 1
#define SPLIT_EXTENSION 2
#define SPLIT_DIRECTORY 4

// Largest file name or extension part SplitPath keeps, without its NUL.
#define SPLIT_PART_SIZE 256

// Appends a backslash unless the path already ends in one; an empty path
// becomes "\". A full buffer is left as it is.
LPSTR AddBackslash(CHAR (&path)[MAX_PATH]);

// `directory`, a backslash where it lacks one, then `name`
// (JoinWindowsPath over a path buffer). An empty directory gives `name`, an
// empty name gives `directory` unchanged.
// Returns `out`, or NULL with `out` empty when the path would not fit.
LPSTR JoinPath(CHAR (&out)[MAX_PATH], LPCSTR directory, LPCSTR name);

// Copies `directory` into `out`, adds a backslash with AddBackslash and
// appends `name`: "C:" and "X.DLL" give "C:\X.DLL", "" gives "\X.DLL".
// Returns `out`, or NULL with `out` empty when the path would not fit.
// `out` must be apart from both inputs.
LPSTR BuildFilePath(CHAR (&out)[MAX_PATH], LPCSTR directory, LPCSTR name);

// Writes the part of `path` that `selector` names into `out`, which may be
// `path` itself: the extension is split off at the last dot, then the file
// name at the last backslash, and the rest is the directory. A selector with
// none of the three bits, a path longer than MAX_PATH - 1, or a file name or
// extension part longer than SPLIT_PART_SIZE - 1 leaves `out` untouched.
// Nothing in the run calls it since the source directory is cut with
// RemoveFileName; it stays, with its tests, as this set's one way to take
// the file name or the extension off a path.
LPSTR SplitPath(CHAR (&out)[MAX_PATH], LPCSTR path, int selector);

// Cuts `path` in place at its last backslash: "C:\SETUP\INSTALL.EXE" becomes
// "C:\SETUP", "A:\SETUP.EXE" becomes "A:". Unlike SplitPath's directory
// part it does not depend on the file name having an extension, so a dot
// in a folder name cannot cut the path short. A path without a backslash
// is left as it is.
LPSTR RemoveFileName(CHAR (&path)[MAX_PATH]);

// The name part of `path`, what follows its last backslash: the other half of
// what RemoveFileName cuts. A path without a backslash is all name.
LPCSTR FileNamePart(LPCSTR path);

// `path` made absolute by the platform (GetFullPathNameA), for a call that
// would search for a relative one elsewhere first (LoadLibraryA, the version
// library). Returns `out`, or NULL with `out` empty when the platform fails
// or the full path would not fit.
LPSTR FullPathOf(CHAR (&out)[MAX_PATH], LPCSTR path);

#endif
