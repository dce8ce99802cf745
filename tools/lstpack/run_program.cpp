/*
 * Starts a child process that shares this process's environment and standard streams, and blocks
 * until it ends.
 */
#include "run_program.h"

#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

extern char** environ;

bool RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back((char*)arg.c_str());
    // posix_spawnp takes no argument count; it finds the end of the list by this null pointer.
    argv.push_back(NULL);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], NULL, NULL, argv.data(), environ) != 0) {
        fprintf(stderr, "lstpack medium: cannot run %s\n", argv[0]);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    fprintf(stderr, "lstpack medium: %s failed\n", argv[0]);
    return false;
}
