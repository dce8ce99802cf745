/*
 * Classifies list lines one at a time, remembering only the pass and whether its own header has
 * been met. StartSectionWalk comes first, then the lines in file order, because an entry's answer
 * depends on the headers above it.
 */
#include "listfile/section_walk.h"

#include "listfile/list_entry.h"

void StartSectionWalk(SectionWalk& walk, int pass)
{
    walk.pass = pass;
    walk.inSection = 0;
}

int IsPassHeader(int pass, LPCSTR line, LPCSTR header)
{
    if (pass == LIST_PASS_FILES)
        return IsHeaderLine(line, header);
    return lstrcmpiA(line, header) == 0;
}

int WalkListLine(SectionWalk& walk, LPCSTR line)
{
    if (walk.pass == LIST_PASS_FILES) {
        if (IsPassHeader(walk.pass, line, LIST_HEADER_FILES)) {
            walk.inSection = 1;
            return WALK_HEADER;
        }
        // "[Params]" leaves inSection alone, so entry lines below it are still installed when
        // "[Files]" came earlier.
        if (IsPassHeader(walk.pass, line, LIST_HEADER_PARAMS))
            return WALK_HEADER;
        if (IsPassHeader(walk.pass, line, LIST_HEADER_MFCDLL))
            return WALK_PASS_ENDS;
    } else {
        // "[MFCDLL]" is the last section: "[Files]" and "[Params]" below it
        // start none.
        if (IsPassHeader(walk.pass, line, LIST_HEADER_FILES) ||
            IsPassHeader(walk.pass, line, LIST_HEADER_PARAMS))
            return WALK_HEADER;
        if (IsPassHeader(walk.pass, line, LIST_HEADER_MFCDLL)) {
            walk.inSection = 1;
            return WALK_HEADER;
        }
    }
    return walk.inSection ? WALK_ENTRY : WALK_OUTSIDE;
}
