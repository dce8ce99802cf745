// Running another program (strip, mformat, mcopy) and waiting for it.
#ifndef LSTPACK_RUN_PROGRAM_H
#define LSTPACK_RUN_PROGRAM_H

#include <string>
#include <vector>

// Runs args[0], found on PATH, with `args`; true when it exits with 0.
// Prints what failed ("lstpack medium: ...") otherwise.
bool RunProgram(const std::vector<std::string>& args);

#endif
