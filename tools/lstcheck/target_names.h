// Tests on the names a list entry writes.
#ifndef LSTCHECK_TARGET_NAMES_H
#define LSTCHECK_TARGET_NAMES_H

#include <string>

// Whether Windows opens a device in place of a file for a path ending in
// `name` (IsWindowsDeviceName of its last component).
bool IsDeviceName(const std::string& name);

// The last component of a path, after its last backslash or slash.
std::string LastComponent(const std::string& path);

// `path` as Windows resolves it for a comparison: slashes as backslashes,
// letters upper-cased as Windows-1252 folds them, "." and ".." taken out, trailing dots and blanks
// of each component dropped. Paths that resolve alike name one file.
std::string ComparablePath(const std::string& path);

#endif
