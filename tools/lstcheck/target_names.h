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

// The first character of `target` that Windows refuses in a file name
// (control characters, < > : " | ? *; the separators \ and / are allowed),
// or '\0'.
char RefusedTargetChar(const std::string& target);

// How a refused character is named in a message: '|', or "a tab".
std::string CharName(char c);

// Whether `target` starts at a root (\ or /).
bool IsRootedTarget(const std::string& target);

// CON, CONIN$ and CONOUT$ with any extension: the console's own names.
bool IsConsoleName(const std::string& name);

// The folder part of a path, before its last backslash or slash.
std::string FolderPart(const std::string& path);

// Whether `path` resolves to `folder` itself or something inside it
// (ComparablePath): "..." names the folder, not one above it.
bool IsBelowFolder(const std::string& path, const std::string& folder);

#endif
