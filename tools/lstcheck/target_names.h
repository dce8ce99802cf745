// Tests on the names a list entry writes.
#ifndef LSTCHECK_TARGET_NAMES_H
#define LSTCHECK_TARGET_NAMES_H

#include <string>

// Whether Windows opens a device in place of a file for a path ending in
// `name`: CON, PRN, AUX, NUL, COM1-COM9 or LPT1-LPT9 in any letter case, also
// with an extension and with blanks before the extension or the end.
bool IsDeviceName(const std::string& name);

// The last component of a path, after its last backslash or slash.
std::string LastComponent(const std::string& path);

// `path` as Windows resolves it for a comparison: slashes as backslashes,
// letters upper-cased, "." and ".." taken out, trailing dots and blanks of
// each component dropped. Paths that resolve alike name one file.
std::string ComparablePath(const std::string& path);

#endif
