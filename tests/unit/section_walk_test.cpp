/*
 * Walks short lists of lines once for each pass and compares the actions, written as one character
 * per line, with the expected string. The walk keeps its state from line to line, so every case
 * starts a new one for its pass. The second test calls the header comparison directly, without a
 * walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listfile/section_walk.h"

namespace {

// The action of each line, for each pass; '.' header, 'o' outside, 'E' entry,
// '|' the pass ends (and the rest is not walked).
std::string Walk(int pass, const std::vector<const char*>& lines)
{
    SectionWalk walk;
    StartSectionWalk(walk, pass);
    std::string actions;
    for (const char* line : lines) {
        int action = WalkListLine(walk, line);
        // The action is an index into this string, so the values must be 0 to 3 in this order:
        // header, outside, entry, pass ends.
        actions += ".oE|"[action];
        if (action == WALK_PASS_ENDS)
            break;
    }
    return actions;
}

TEST(SectionWalk, EachPassTakesItsOwnLines)
{
    struct Case {
        const char* what;
        std::vector<const char*> lines;
        const char* files;
        const char* mfcdll;
    };
    // In the usual order [MFCDLL] ends the files pass, which gives five characters for six lines.
    const Case cases[] = {
        {"the usual order",
         {"[Params]", "T=1", "[Files]", "A", "[MFCDLL]", "M"},
         ".o.E|",
         ".o.o.E"},
        {"above the first header", {"X", "[files]", "A"}, "o.E", "o.o"},
        {"[Params] inside [Files] ends nothing", {"[Files]", "A", "[PARAMS]", "B"}, ".E.E", ".o.o"},
        {"[MFCDLL] above [Files]", {"[MFCDLL]", "M", "[Files]", "A"}, "|", ".E.E"},
        {"a second [Files] changes nothing", {"[Files]", "A", "[Files]", "B"}, ".E.E", ".o.o"},
        {"a header with a blank is an entry", {"[Files]", "[MFCDLL] ", " [Files]"}, ".EE", ".oo"},
        {"a bracketed line of no header", {"[Files]", "[Other]"}, ".E", ".o"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(LIST_PASS_FILES, c.lines), c.files) << c.what;
        EXPECT_EQ(Walk(LIST_PASS_MFCDLL, c.lines), c.mfcdll) << c.what;
    }
}

TEST(SectionWalk, TheFilesPassFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(IsPassHeader(LIST_PASS_FILES, "[fILES]", LIST_HEADER_FILES));
    EXPECT_TRUE(IsPassHeader(LIST_PASS_MFCDLL, "[mfcdll]", LIST_HEADER_MFCDLL));
    // Case is ignored, but a single trailing blank or tab stops a line from being a header.
    EXPECT_FALSE(IsPassHeader(LIST_PASS_FILES, "[Files] ", LIST_HEADER_FILES));
    EXPECT_FALSE(IsPassHeader(LIST_PASS_MFCDLL, "[Files]\t", LIST_HEADER_FILES));
}

}  // namespace
