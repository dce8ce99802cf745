// Writing a medium's files into a folder.
#ifndef LSTPACK_MEDIUM_BUILD_H
#define LSTPACK_MEDIUM_BUILD_H

#include <string>
#include <vector>

#include "medium_plan.h"

// SETUP.LST: [Params] with Title=, [Files], then [MFCDLL]; every line ends
// in CR LF, the last one too.
std::string MediumListText(const std::vector<MediumFile>& files, const std::string& title);

// Writes SETUP.LST of `files` into the host folder `dir` (again, after the
// disk layout has moved an entry). Prints what failed and returns false.
bool WriteMediumList(const std::vector<MediumFile>& files, const std::string& title,
                     const std::string& dir);

// Writes every file into the host folder `dir` and records its size there.
// Prints what failed (one line) and returns false.
bool WriteMediumFiles(std::vector<MediumFile>& files, const std::string& title, bool stripTool,
                      const std::string& dir);

#endif
