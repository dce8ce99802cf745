// Names on a medium: host names (UTF-8) and the list file's bytes
// (Windows-1252), which names Windows can hold, and the tool's own names.
#ifndef LSTPACK_MEDIUM_NAMES_H
#define LSTPACK_MEDIUM_NAMES_H

#include <string>

// The Windows-1252 bytes of a UTF-8 name; false when a character is not in
// the code page or the UTF-8 is broken.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);
std::string AnsiToUtf8(const std::string& ansi);

// Windows-1252 letters upper-cased, as Windows' file systems fold them.
std::string UpperAnsi(const std::string& ansi);

// Why Windows cannot hold `ansi` as a file name, or NULL when it can: a
// device name, a forbidden character, more than 255 characters, or dots or
// blanks at its end that Windows would drop.
const char* WhyNotWindowsName(const std::string& ansi);

// A text of the tool's string table (res/strings.def) by its id, such as
// the names of the run-time DLLs and of the extractor library.
std::string ToolText(int id);

#endif
