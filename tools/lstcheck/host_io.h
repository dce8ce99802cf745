// What differs between lstcheck's two builds: on Windows the command line
// names Windows paths; natively it names host paths, which reach the
// checked files through the Win32 layer's drives (Z: is the root).
#ifndef LSTCHECK_HOST_IO_H
#define LSTCHECK_HOST_IO_H

#include <string>

// The full Windows path of a path given on the command line; empty when it
// cannot be reached.
std::string ArgumentToWinPath(const std::string& argument);

// A new, empty folder for scratch copies (its Windows path), or empty. It is
// removed with everything in it by RemoveScratchFolder.
std::string CreateScratchFolder();
void RemoveScratchFolder(const std::string& winPath);

#define PATH_IS_MISSING 0
#define PATH_IS_FILE 1  // a regular file
#define PATH_IS_FOLDER 2
#define PATH_IS_OTHER 3  // a FIFO, a device, a socket: nothing the tool can read as a file

// What `winPath` names, found without opening it, so that a FIFO cannot hold
// the check up.
int PathKind(const std::string& winPath);

// Runs `call(context)` so that a message box it shows does not hold the
// check up. On Windows the call runs on a thread of its own, and a box it
// opens is closed with its OK button as soon as it is seen, its text kept in
// `boxText`; natively the layer's boxes do not wait, and the call runs here.
typedef long (*BoxedCall)(void* context);
long CallWithoutWaiting(BoxedCall call, void* context, std::string& boxText);

#endif
