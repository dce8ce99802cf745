// The command line of `lstpack medium`.
#ifndef LSTPACK_MEDIUM_OPTIONS_H
#define LSTPACK_MEDIUM_OPTIONS_H

#include <string>
#include <vector>

struct LszOption {
    std::string archive;  // NAME.LSZ as given
    std::string glob;     // matched against paths relative to SRC_DIR
};

struct MediumOptions {
    std::string sourceDir;
    std::string outDir;
    std::vector<std::string> plain;   // stored as they are, not compressed
    std::vector<LszOption> lsz;       // taken into archives
    std::vector<std::string> mfcdll;  // [MFCDLL] entries
    std::string title;
    bool titleGiven = false;
    bool nativeTool = false;  // --tool native: the Linux lstinst, stripped
    std::string extractor;    // --extractor FILE, or empty
    std::string diskSize;     // --disk-size SIZE, or empty for one medium
    bool images = false;
    bool force = false;
};

// Reads argv[1..argc-1] (argv[0] is "medium"). Returns -1 to go on, or the
// exit code once help or the version is printed or the command line is
// refused.
int ParseMediumOptions(int argc, char** argv, MediumOptions& options);

// Refuses the command line for a reason found later (a wrong --disk-size):
// the message, a hint at --help, and the exit code 2.
int RefuseMediumOptions(const char* why);

#endif
