// `lstpack medium`: builds an installation medium, or a set of disks, from a
// folder of files.
#ifndef LSTPACK_MEDIUM_COMMAND_H
#define LSTPACK_MEDIUM_COMMAND_H

// argv[0] is "medium". Returns the exit code: 0 for a medium without an
// error finding, 1 for a refusal (nothing written), a failure or an error
// finding, 2 for a wrong command line.
int MediumCommand(int argc, char** argv);

#endif
