// The Files pass over plain source files, which LZ32 copies byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "messages/process_handles.h"
#include "listfile/files_pass.h"
#include "test_boxes.h"
#include "scratch_dir.h"

namespace {

// Sources A.TXT, B.TXT and C.TXT; a target X.OUT, if written, holds X.TXT.
class FilesPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hInstance = GetModuleHandleA(nullptr);
        dir_.MakeSubdir("SRC");
        dir_.MakeSubdir("DEST");
        for (const char* name : {"A", "B", "C"})
            dir_.Write(std::string("SRC/") + name + ".TXT", Content(name));
    }

    void ClearDestination()
    {
        std::filesystem::remove_all(dir_.Host("DEST"));
        dir_.MakeSubdir("DEST");
    }

    // Bytes a text-mode copy would change.
    static std::string Content(const std::string& name)
    {
        return name + "\r\n\x1a" + std::string("\0\r\xff", 3) + name;
    }

    int Run(const std::string& list)
    {
        dir_.Write("SETUP.LST", list);
        return ProcessFilesSection(dir_.Win("SETUP.LST").c_str(), dir_.Win("SRC").c_str(),
                                   dir_.Win("DEST").c_str());
    }

    // The letters of the targets written, in order, each checked for content.
    std::string Installed()
    {
        std::string found;
        for (const char* name : {"A", "B", "C"}) {
            const std::string target = std::string("DEST/") + name + ".OUT";
            if (!dir_.Exists(target))
                continue;
            found += name;
            EXPECT_EQ(dir_.Read(target), Content(name)) << target;
        }
        return found;
    }

    test_support::ScratchDir dir_;
};

TEST_F(FilesPass, SectionsDecideWhatIsInstalled)
{
    struct Case {
        const char* what;
        std::string list;
        int result;
        const char* installed;
    };
    const Case cases[] = {
        {"no [Files] header", "[Params]\nA.TXT 1 A.OUT\n", 1, ""},
        {"entries above [Files] ignored", "A.TXT 1 A.OUT\n[Files]\nB.TXT 1 B.OUT\n", 1, "B"},
        {"[MFCDLL] above [Files]", "[MFCDLL]\n[Files]\nA.TXT 1 A.OUT\n", 1, ""},
        {"[Params] between [Files] and [MFCDLL]",
         "[Params]\n[Files]\nA.TXT 1 A.OUT\n[Params]\nB.TXT 1 B.OUT\n[MFCDLL]\n", 1, "AB"},
        {"second [Files]", "[Files]\nA.TXT 1 A.OUT\n[Files]\nB.TXT 1 B.OUT\n", 1, "AB"},
        {"entries below [MFCDLL], also under a later [Files]",
         "[Files]\nA.TXT 1 A.OUT\n[MFCDLL]\nB.TXT 1 B.OUT\n[Files]\nC.TXT 1 C.OUT\n", 1, "A"},
        {"headers in any case, CR LF",
         "[files]\r\nA.TXT=1 A.OUT\r\n[PARAMS]\r\nB.TXT 1 B.OUT\r\n[mfcdll]\r\nC.TXT 1 C.OUT\r\n",
         1, "AB"},
        {"lower-case source names", "[Files]\na.txt 1 A.OUT\n", 1, "A"},
        {"header with a blank is an entry", "[Files]\nA.TXT 1 A.OUT\n[MFCDLL] \nB.TXT 1 B.OUT\n", 0,
         "A"},
        {"blank lines skipped", "\n[Files]\n\n\r\nA.TXT 1 A.OUT\n\n", 1, "A"},
        {"last entry without line feed not installed", "[Files]\nA.TXT 1 A.OUT\nB.TXT 1 B.OUT", 1,
         "A"},
        {"Ctrl-Z ends the list",
         "[Files]\nA.TXT 1 A.OUT\n\x1a"
         "B.TXT 1 B.OUT\n",
         1, "A"},
        {"empty list", "", 1, ""},
    };
    for (const Case& c : cases) {
        ClearDestination();
        EXPECT_EQ(Run(c.list), c.result) << c.what;
        EXPECT_EQ(Installed(), c.installed) << c.what;
    }
}

// A failing entry ends the pass with 0; what was installed before it stays.
TEST_F(FilesPass, FailingEntryStopsThePass)
{
    struct Case {
        const char* what;
        std::string list;
        const char* installed;
    };
    const Case cases[] = {
        {"first of three sources missing",
         "[Files]\nMISSING.TXT 1 A.OUT\nB.TXT 1 B.OUT\nC.TXT 1 C.OUT\n", ""},
        {"second of three sources missing",
         "[Files]\nA.TXT 1 A.OUT\nMISSING.TXT 1 B.OUT\nC.TXT 1 C.OUT\n", "A"},
        {"line of blanks", "[Files]\n   \nB.TXT 1 B.OUT\n", ""},
        {"target in a missing directory", "[Files]\nA.TXT 1 NODIR\\A.OUT\nB.TXT 1 B.OUT\n", ""},
        {"source name of 256 characters", "[Files]\n" + std::string(256, 'S') + "\nB.TXT 1 B.OUT\n",
         ""},
        {"extractor entry while no extractor is loaded",
         "[Files]\nA.TXT 1 A.OUT\ndata.lsz=1\nC.TXT 1 C.OUT\n", "A"},
    };
    for (const Case& c : cases) {
        ClearDestination();
        EXPECT_EQ(Run(c.list), 0) << c.what;
        EXPECT_EQ(Installed(), c.installed) << c.what;
        EXPECT_FALSE(dir_.Exists("DEST/MISSING.TXT")) << c.what;
    }
}

// The destination path is then the destination directory itself, which no
// file can be written to. Wine's LZ32 retries a name it cannot create with
// its last character replaced by '_', so there the entry writes "._" and the
// pass goes on: on that build the pass only has to act on the result it got.
TEST_F(FilesPass, EmptyTargetNameFails)
{
    const int result = Run("[Files]\nA.TXT 1\nB.TXT 1 B.OUT\n");
#ifdef _WIN32
    if (result != 0) {
        EXPECT_TRUE(dir_.Exists("DEST/._"));
        EXPECT_EQ(Installed(), "B");
        return;
    }
#endif
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Installed(), "");
}

TEST_F(FilesPass, ListThatCannotBeReadGivesZero)
{
    EXPECT_EQ(ProcessFilesSection(nullptr, dir_.Win("SRC").c_str(), dir_.Win("DEST").c_str()), 0);
    EXPECT_EQ(ProcessFilesSection(dir_.Win("NONE.LST").c_str(), dir_.Win("SRC").c_str(),
                                  dir_.Win("DEST").c_str()),
              0);
    EXPECT_EQ(ProcessFilesSection(dir_.Win("SRC").c_str(), dir_.Win("SRC").c_str(),
                                  dir_.Win("DEST").c_str()),
              0)
        << "a directory is no list file";
}

TEST_F(FilesPass, DirectoriesWithTrailingBackslash)
{
    dir_.Write("SETUP.LST", "[Files]\nA.TXT 1 A.OUT\n");
    EXPECT_EQ(ProcessFilesSection(dir_.Win("SETUP.LST").c_str(), (dir_.Win("SRC") + "\\").c_str(),
                                  (dir_.Win("DEST") + "\\").c_str()),
              1);
    EXPECT_EQ(Installed(), "A");
}

}  // namespace
