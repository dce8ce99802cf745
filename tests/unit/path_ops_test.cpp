/*
 * Checks the functions that build and take apart Windows paths in buffers of MAX_PATH characters.
 * A test fills a PathBuffer, calls one function on it and compares both the returned pointer and
 * the text. The builders JoinPath and BuildFilePath differ in how they treat empty parts, but both
 * return null and empty the output when the path would not fit. SplitPath instead leaves its
 * output alone when it refuses. Lengths are tried on both sides of each limit, 259 characters for
 * a path and 255 for a file name or extension.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paths/path_ops.h"

namespace {

// A path buffer whose every byte starts as `fill`, so that a missing NUL or a
// write past the string shows.
struct PathBuffer {
    CHAR text[MAX_PATH];
    explicit PathBuffer(const std::string& initial = "", char fill = '#')
    {
        std::memset(text, fill, sizeof(text));
        // The extra byte copies the NUL. The array is not checked here, so the initial text may
        // have at most 259 characters.
        std::memcpy(text, initial.c_str(), initial.size() + 1);
    }
};

TEST(AddBackslash, AddsOnlyWhereMissing)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // An empty path also gets a backslash and so becomes the root of the current drive; callers
    // that want it to stay relative need JoinPath.
    const Case cases[] = {
        {"C:\\SETUP", "C:\\SETUP\\"},
        {"C:\\SETUP\\", "C:\\SETUP\\"},
        {"C:", "C:\\"},
        {"", "\\"},
    };
    for (const Case& c : cases) {
        PathBuffer path(c.before);
        EXPECT_EQ(AddBackslash(path.text), path.text);
        EXPECT_STREQ(path.text, c.after) << "before: " << c.before;
    }
}

TEST(AddBackslash, FullBufferIsLeftAsItIs)
{
    // 259 characters and the NUL fill the buffer; one more would put the NUL at index 260, behind
    // the array.
    const std::string full(MAX_PATH - 1, 'A');
    PathBuffer path(full);
    AddBackslash(path.text);
    EXPECT_EQ(std::string(path.text), full);

    // 258 characters still take the backslash.
    PathBuffer fits(std::string(MAX_PATH - 2, 'A'));
    AddBackslash(fits.text);
    EXPECT_EQ(std::string(fits.text), std::string(MAX_PATH - 2, 'A') + "\\");
}

TEST(JoinPath, AddsOneBackslashBetweenNonEmptyParts)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* out;
    };
    // The separator is added when both parts have text and the directory does not end in one. An
    // empty part therefore leaves the other unchanged, and a wildcard name is joined like a normal
    // one.
    const Case cases[] = {
        {"C:\\SETUP", "MFC30.DLL", "C:\\SETUP\\MFC30.DLL"},
        {"C:\\SETUP\\", "MFC30.DLL", "C:\\SETUP\\MFC30.DLL"},
        {"C:\\SETUP", "MFC*.DLL", "C:\\SETUP\\MFC*.DLL"},
        {"", "MFC30.DLL", "MFC30.DLL"},
        {"C:\\SETUP", "", "C:\\SETUP"},
        {"", "", ""},
        {"C:", "X.DLL", "C:\\X.DLL"},
    };
    for (const Case& c : cases) {
        PathBuffer out;
        EXPECT_EQ(JoinPath(out.text, c.directory, c.name), out.text);
        EXPECT_STREQ(out.text, c.out) << c.directory << " + " << c.name;
    }
}

TEST(JoinPath, PathThatWouldNotFitGivesNullAndEmptyOutput)
{
    struct Case {
        size_t directoryLength;
        size_t nameLength;
        bool fits;
    };
    const Case cases[] = {
        {200, 58, true},   // 200 + \ + 58 = 259
        {200, 59, false},  // 260
        {259, 0, true},    // the directory alone
        {0, 259, true},   {0, 260, false}, {300, 10, false},
    };
    for (const Case& c : cases) {
        const std::string directory(c.directoryLength, 'D');
        const std::string name(c.nameLength, 'N');
        // The old text shows whether a refused join really empties the output or just returns
        // null.
        PathBuffer out("stale");
        EXPECT_EQ(JoinPath(out.text, directory.c_str(), name.c_str()), c.fits ? out.text : nullptr)
            << c.directoryLength << " + " << c.nameLength;
        std::string expected;
        // The expected text is built separately from the function: a backslash between two
        // non-empty parts, none otherwise. It stays empty when the path does not fit.
        if (c.fits)
            expected =
                c.directoryLength && c.nameLength ? directory + "\\" + name : directory + name;
        EXPECT_EQ(std::string(out.text), expected) << c.directoryLength << " + " << c.nameLength;
    }
}

TEST(BuildFilePath, BackslashFromAddBackslash)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* out;
    };
    // Unlike JoinPath, the backslash is added whatever the parts hold: an empty directory gives
    // "\X.DLL" where JoinPath gives "X.DLL", and an empty name leaves the directory with a
    // backslash at its end.
    const Case cases[] = {
        {"C:", "X.DLL", "C:\\X.DLL"},
        {"C:\\SETUP", "X.DLL", "C:\\SETUP\\X.DLL"},
        {"C:\\SETUP\\", "X.DLL", "C:\\SETUP\\X.DLL"},
        {"", "X.DLL", "\\X.DLL"},          // the root of the current drive
        {"C:\\SETUP", "", "C:\\SETUP\\"},  // an empty name names the directory
    };
    for (const Case& c : cases) {
        PathBuffer out("stale");
        EXPECT_EQ(BuildFilePath(out.text, c.directory, c.name), out.text);
        EXPECT_STREQ(out.text, c.out) << c.directory << " + " << c.name;
    }
}

TEST(BuildFilePath, PathThatWouldNotFitGivesNullAndEmptyOutput)
{
    struct Case {
        std::string directory;
        size_t nameLength;
        int result;
    };
    // The added backslash counts even before an empty name, so a directory of 259 is refused here
    // although JoinPath accepts it. With the backslash already present, 200 + 1 + 58 is again 259.
    const Case cases[] = {
        {std::string(200, 'D'), 58, 1},  // 259 with the added backslash
        {std::string(200, 'D'), 59, 0},
        {std::string(200, 'D') + "\\", 58, 1},  // backslash already there
        {std::string(201, 'D') + "\\", 58, 0},
        {std::string(259, 'D'), 0, 0},  // no room for the backslash
        {std::string(259, 'D'), 1, 0},
        {std::string(300, 'D'), 1, 0},  // a directory longer than any path
    };
    for (const Case& c : cases) {
        const std::string name(c.nameLength, 'N');
        PathBuffer out("stale");
        EXPECT_EQ(BuildFilePath(out.text, c.directory.c_str(), name.c_str()),
                  c.result ? out.text : nullptr)
            << c.directory.size() << " + " << c.nameLength;
        // The table's fitting cases are all exactly 259 long, the longest path the buffer can
        // hold.
        if (c.result)
            EXPECT_EQ(std::strlen(out.text), 259u);
        else
            EXPECT_STREQ(out.text, "");
    }
}

TEST(SplitPath, ThreePartsOfEachPath)
{
    struct Case {
        const char* path;
        const char* fileName;
        const char* extension;
        const char* directory;
    };
    // The last dot of the whole path is found first, then the last backslash in front of it. In
    // "C:\MY.DIR\README" the dot belongs to the folder, so the extension is "DIR\README", the file
    // name "MY" and the directory "C:". With a dot but no backslash before it, the text in front
    // of the dot goes to the directory and the file name is empty.
    const Case cases[] = {
        {"C:\\SETUP\\INSTALL.EXE", "INSTALL", "EXE", "C:\\SETUP"},
        {"C:\\INSTALL.EXE", "INSTALL", "EXE", "C:"},
        {"\\INSTALL.EXE", "INSTALL", "EXE", ""},
        {"C:\\SETUP\\README", "README", "", "C:\\SETUP"},
        {"C:\\SETUP\\DATA.TAR.LZ", "DATA.TAR", "LZ", "C:\\SETUP"},
        {"C:\\MY.DIR\\README", "MY", "DIR\\README", "C:"},
        {"C:\\SETUP\\", "", "", "C:\\SETUP"},
        {"INSTALL.EXE", "", "EXE", "INSTALL"},
        {"", "", "", ""},
        {"C:/SETUP/A.EXE", "", "EXE", "C:/SETUP/A"},  // a slash is no separator
    };
    // Selectors 3 and 6: the lowest set bit decides.
    const struct {
        int selector;
        // A pointer to member names the column of Case that holds the expected part, so one loop
        // can check all selectors.
        const char* Case::*part;
    } selectors[] = {
        {SPLIT_FILE_NAME, &Case::fileName},
        {SPLIT_EXTENSION, &Case::extension},
        {SPLIT_DIRECTORY, &Case::directory},
        {3, &Case::fileName},
        {6, &Case::extension},
        {7, &Case::fileName},
        {SPLIT_DIRECTORY | 8, &Case::directory},
    };
    for (const Case& c : cases) {
        for (const auto& s : selectors) {
            // Many expected parts are empty. The old text makes sure that the function writes an
            // empty string instead of leaving the output as it was.
            PathBuffer out("stale");
            EXPECT_EQ(SplitPath(out.text, c.path, s.selector), out.text);
            EXPECT_STREQ(out.text, c.*s.part) << c.path << " selector " << s.selector;
        }
    }
}

TEST(SplitPath, SelectorWithoutPartBitsLeavesOutputUntouched)
{
    for (int selector : {0, 8, 16}) {
        PathBuffer out("stale", '#');
        PathBuffer before("stale", '#');
        EXPECT_EQ(SplitPath(out.text, "C:\\SETUP\\INSTALL.EXE", selector), out.text);
        // Both buffers start with the same bytes, so comparing all MAX_PATH of them also reveals a
        // write behind the NUL, which a string compare would miss.
        EXPECT_EQ(std::memcmp(out.text, before.text, MAX_PATH), 0) << "selector " << selector;
    }
}

TEST(SplitPath, DirectoryInPlace)
{
    struct Case {
        const char* path;
        const char* directory;
    };
    const Case cases[] = {
        {"C:\\SETUP\\INSTALL.EXE", "C:\\SETUP"},
        {"A:\\SETUP.EXE", "A:"},
    };
    for (const Case& c : cases) {
        PathBuffer path(c.path);
        // Path and output are the same buffer here. An implementation that cleared or wrote the
        // output before it had finished reading the path would destroy its own input.
        EXPECT_EQ(SplitPath(path.text, path.text, SPLIT_DIRECTORY), path.text);
        EXPECT_STREQ(path.text, c.directory);
    }
}

// The program's own path is cut at its last backslash, whatever dots its
// folders hold: a native program file has no extension.
TEST(RemoveFileName, CutsAtLastBackslash)
{
    struct Case {
        const char* path;
        const char* directory;
    };
    // SplitPath would cut the third path at the dot in TMP.X1Y2 and give "Z:\TMP" as its
    // directory. Here dots play no part, and a path without a backslash stays whole.
    const Case cases[] = {
        {"C:\\SETUP\\INSTALL.EXE", "C:\\SETUP"},
        {"A:\\SETUP.EXE", "A:"},
        {"Z:\\TMP\\TMP.X1Y2\\MEDIUM\\lstinst", "Z:\\TMP\\TMP.X1Y2\\MEDIUM"},
        {"C:\\MY.DIR\\SETUP", "C:\\MY.DIR"},
        {"SETUP.EXE", "SETUP.EXE"},
    };
    for (const Case& c : cases) {
        PathBuffer path(c.path);
        EXPECT_EQ(RemoveFileName(path.text), path.text);
        EXPECT_STREQ(path.text, c.directory);
    }
}

TEST(FileNamePart, WhatFollowsTheLastBackslash)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // A path that ends in a backslash gives an empty name, and one without any is itself the name.
    // The dot in the folder "A.B" has no influence.
    const Case cases[] = {
        {"C:\\APP\\LST1a2b.tmp", "LST1a2b.tmp"},
        {"A:\\", ""},
        {"NAME.DLL", "NAME.DLL"},
        {"C:\\A.B\\C", "C"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FileNamePart(c.path), c.name) << c.path;
}

TEST(SplitPath, OverLongPathOrPartLeavesOutputUntouched)
{
    struct Case {
        const char* what;
        std::string path;
        bool split;
    };
    // "C:\" with 250 characters and "\A.EXE" makes 3 + 250 + 6 = 259. The part cases stay within
    // that path limit, so it is the part length that refuses them: the file name of 256 gives a
    // path of 1 + 256 + 2 = 259.
    const Case cases[] = {
        {"path of 259", "C:\\" + std::string(250, 'D') + "\\A.EXE", true},
        {"path of 260", "C:\\" + std::string(251, 'D') + "\\A.EXE", false},
        {"file name of 255", "\\" + std::string(255, 'N') + ".X", true},
        {"file name of 256", "\\" + std::string(256, 'N') + ".X", false},
        {"extension of 255", "A." + std::string(255, 'E'), true},
        {"extension of 256", "A." + std::string(256, 'E'), false},
        // The last dot in a directory makes an extension of the rest.
        {"extension of 255 across a directory", "A.B\\" + std::string(253, 'N'), true},
        {"extension of 256 across a directory", "A.B\\" + std::string(254, 'N'), false},
    };
    for (const Case& c : cases) {
        // An over-long part refuses the split for all three selectors, even one that asks for a
        // short part: the file name of 256 also blocks the directory, which would be empty.
        for (int selector : {SPLIT_FILE_NAME, SPLIT_EXTENSION, SPLIT_DIRECTORY}) {
            PathBuffer out("stale");
            SplitPath(out.text, c.path.c_str(), selector);
            // This shows just that something was written; the contents of the parts are compared
            // in ThreePartsOfEachPath.
            if (c.split)
                EXPECT_STRNE(out.text, "stale") << c.what << " selector " << selector;
            else
                EXPECT_STREQ(out.text, "stale") << c.what << " selector " << selector;
        }
    }
}

}  // namespace
