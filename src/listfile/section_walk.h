// Which lines of the list file each pass acts on: the one walk over the
// section headers that both passes follow, line by line.
#ifndef LSTINST_SECTION_WALK_H
#define LSTINST_SECTION_WALK_H

#include "platform/platform.h"

#define LIST_HEADER_PARAMS "[Params]"
#define LIST_HEADER_FILES "[Files]"
#define LIST_HEADER_MFCDLL "[MFCDLL]"

#define LIST_PASS_FILES 0   // from "[Files]" up to "[MFCDLL]"
#define LIST_PASS_MFCDLL 1  // everything below "[MFCDLL]"

// What a pass does with one line.
#define WALK_HEADER 0     // a header this pass reads as one: no entry
#define WALK_OUTSIDE 1    // an entry line above the pass's own header: ignored
#define WALK_ENTRY 2      // an entry line the pass installs
#define WALK_PASS_ENDS 3  // the pass ends here with success; the rest is not read

struct SectionWalk {
    int pass;
    int inSection;  // set by the pass's own header, never cleared
};

void StartSectionWalk(SectionWalk& walk, int pass);

// The next line as `walk`'s pass takes it.
int WalkListLine(SectionWalk& walk, LPCSTR line);

// Whether `line` is `header` as `pass` tests headers: the Files pass folds
// only A-Z and a-z, the MFCDLL pass asks lstrcmpiA (the user's locale).
int IsPassHeader(int pass, LPCSTR line, LPCSTR header);

#endif
