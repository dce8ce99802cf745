// The command-line tail and the /L and /D switches.
#ifndef LSTINST_COMMAND_LINE_H
#define LSTINST_COMMAND_LINE_H

#include "platform/platform.h"

// Returns the tail of a full command line: what follows the program name and
// the control characters and blanks (0x01 to 0x20) behind it. A program name
// that starts with a double quote runs to the next double quote; a lead byte
// of the ANSI code page takes its trail byte along, so the trail byte never
// ends the name. Any other name runs to the first byte of 0x20 or less.
LPSTR CommandLineTail(LPSTR commandLine);

// Results of TakeSwitchValue.
#define SWITCH_MISSING 0
#define SWITCH_FOUND 1
#define SWITCH_TOO_LONG 2  // the value would not fit a path buffer; nothing copied

// Finds the leftmost `name` (for example "/L") anywhere in `tail` and copies
// the characters that follow it, up to the first space or the end, into
// `value` (zero-filled first). Returns one of the SWITCH_ results.
int TakeSwitchValue(LPCSTR tail, LPCSTR name, CHAR (&value)[MAX_PATH]);

#endif
