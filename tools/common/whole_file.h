// Files written whole or not at all: the data goes into a scratch file
// beside the target, which replaces the target only once it is complete, so
// a failure (or a kill) never leaves part of a file under the target's name.
#ifndef TOOLS_COMMON_WHOLE_FILE_H
#define TOOLS_COMMON_WHOLE_FILE_H

#include <stddef.h>
#include <stdio.h>

#include <string>

// A new file beside `target` that no one else has (`target` + ".tmp", then
// ".tmp1" and on), open for writing; NULL with errno set.
FILE* CreateScratchFile(const std::string& target, std::string* path);

// Flushes and closes the scratch file, its data on disk; false with errno
// set. The file is closed either way.
bool CloseScratchFile(FILE* file);

// Renames `from` over `to`; false with errno set.
bool ReplaceFile(const std::string& from, const std::string& to);

// Writes `size` bytes as the whole of `target` through a scratch file;
// false with errno set, `target` then as it was and no scratch file left.
bool WriteWholeFile(const std::string& target, const void* data, size_t size);

#endif
