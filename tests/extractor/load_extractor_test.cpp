// LoadExtractor: copying ZADIVEVU.DLL into the destination directory, loading
// it from there and resolving ZKExtractFile.
#include <string.h>

#include "messages/process_handles.h"
#include "expand/extractor.h"
#include "extractor_test_support.h"

namespace {

class LoadExtractorTest : public testing::Test {
protected:
    // The constructor runs while the framework already knows the current test, so CurrentTestName
    // can name the folder after it.
    LoadExtractorTest() : folder_(CurrentTestName())
    {
        folder_.MakeSubdir("SRC");
        folder_.MakeSubdir("DST");
        g_hInstance = GetModuleHandleA(nullptr);
        // Stale values that LoadExtractor must clear first.
        g_extractor.entryPoint = reinterpret_cast<ZKEXTRACTFILE>(1);
        // A value that is not null lets the later nullptr checks tell a field that LoadExtractor
        // cleared from one it never touched.
        g_extractor.module = reinterpret_cast<HMODULE>(1);
    }

    // Writes a built library into SRC or DST under the fixed name ZADIVEVU.DLL, whatever the built
    // file is called. Only its bytes are carried over, so attributes such as read-only have to be
    // set by the test itself.
    void PutLibrary(const char* folder, const std::string& built)
    {
        WriteHostFile(folder_.Host(std::string(folder) + "/ZADIVEVU.DLL"), ReadHostFile(built));
    }

    int Load() { return LoadExtractor(folder_.Win("SRC").c_str(), folder_.Win("DST").c_str()); }

    ScratchDir folder_;
};

TEST_F(LoadExtractorTest, MissingLibraryLeavesStateClearedAndCopiesNothing)
{
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(g_extractor.entryPoint, nullptr);
    EXPECT_EQ(g_extractor.module, nullptr);
    EXPECT_TRUE(HostFolderNames(folder_.Host("DST")).empty());
}

TEST_F(LoadExtractorTest, FileThatIsNotALibraryLeavesStateCleared)
{
    // The file is there to be copied, but its nine bytes of text are no library, so the failure
    // has to come from the loading step.
    WriteHostFile(folder_.Host("SRC/ZADIVEVU.DLL"),
                  Bytes{'n', 'o', 't', ' ', 'a', ' ', 'D', 'L', 'L'});
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(g_extractor.entryPoint, nullptr);
    EXPECT_EQ(g_extractor.module, nullptr);
}

TEST_F(LoadExtractorTest, LibraryWithoutEntryPointSetsOnlyTheModule)
{
    // This library exports ZKExtractFiles, one letter more than the wanted name. It loads, and
    // only the lookup of the entry point fails, so an answer of 0 does not imply a null module.
    PutLibrary("SRC", NoEntryLibrary());
    EXPECT_EQ(Load(), 0);
    EXPECT_NE(g_extractor.module, nullptr);
    EXPECT_EQ(g_extractor.entryPoint, nullptr);
}

TEST_F(LoadExtractorTest, StaleCopyInDestinationIsOverwrittenBeforeLoading)
{
    PutLibrary("SRC", RecorderLibrary());
    // The old copy is loadable but lacks the entry point. If it were loaded in place of the fresh
    // one, Load would answer 0 and the assertion below would stop the test.
    PutLibrary("DST", NoEntryLibrary());
    ASSERT_EQ(Load(), 1);
    EXPECT_NE(g_extractor.entryPoint, nullptr);
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/ZADIVEVU.DLL")), ReadHostFile(RecorderLibrary()));
}

// A read-only medium (a CD) installed twice: its library is read-only, and
// so would be the first run's copy. The copy is made again over it, and
// ends up writable for the next run.
TEST_F(LoadExtractorTest, ReadOnlyCopyOfAnEarlierRunIsReplaced)
{
    PutLibrary("SRC", RecorderLibrary());
    PutLibrary("DST", NoEntryLibrary());
    std::string source = folder_.Win("SRC\\ZADIVEVU.DLL");
    std::string copy = folder_.Win("DST\\ZADIVEVU.DLL");
    ASSERT_TRUE(SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_READONLY));

    ASSERT_EQ(Load(), 1);
    EXPECT_NE(g_extractor.entryPoint, nullptr);
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/ZADIVEVU.DLL")), ReadHostFile(RecorderLibrary()));
    // The mask leaves only the read-only bit: 0 for the copy, which must be writable, and non-zero
    // for the source, which must be left as it was.
    EXPECT_EQ(GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_NE(GetFileAttributesA(source.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LoadExtractorTest, LibraryIsLoadedFromTheDestinationDirectory)
{
    PutLibrary("SRC", RecorderLibrary());
    ASSERT_EQ(Load(), 1);
    CHAR loaded[MAX_PATH] = "";
    // GetModuleFileNameA answers 0 on failure and otherwise the length of the path the module was
    // loaded from. That path may differ from the expected one in letter case, hence the case-blind
    // comparison.
    ASSERT_GT(GetModuleFileNameA(g_extractor.module, loaded, MAX_PATH), 0u);
    std::string expected = folder_.Win("DST\\ZADIVEVU.DLL");
    EXPECT_EQ(lstrcmpiA(loaded, expected.c_str()), 0) << loaded << " vs " << expected;
}

TEST_F(LoadExtractorTest, SourceDirectoryWithTrailingBackslashWorks)
{
    PutLibrary("SRC", RecorderLibrary());
    std::string source = folder_.Win("SRC") + "\\";
    EXPECT_EQ(LoadExtractor(source.c_str(), folder_.Win("DST").c_str()), 1);
    EXPECT_TRUE(HostFileExists(folder_.Host("DST/ZADIVEVU.DLL")));
}

// The resolved entry point is the library's: it gets the six arguments as
// passed and its answer comes back unchanged.
TEST_F(LoadExtractorTest, EntryPointReceivesTheSixArgumentsAndAnswersAsTold)
{
    PutLibrary("SRC", RecorderLibrary());
    ASSERT_EQ(Load(), 1);
    std::string log = folder_.Win("calls.log");
    // The recorder reads both variables anew on each call, so the answer can change between calls
    // without loading the library again.
    SetTestEnvironment("LSTINST_TEST_EXTRACT_LOG", log.c_str());
    std::string source = folder_.Win("SRC");
    std::string dest = folder_.Win("DST");

    struct Case {
        const char* answer;
        LONG expected;
    } cases[] = {{"", 1}, {"0", 0}, {"7", 7}};
    std::string expectedLog;
    for (const Case& c : cases) {
        SetTestEnvironment("LSTINST_TEST_EXTRACT_RESULT", c.answer);
        EXPECT_EQ(g_extractor.entryPoint(nullptr, source.c_str(), dest.c_str(), "DATA.LSZ", 0, 1),
                  c.expected)
            << "answer '" << c.answer << "'";
        // The recorder prints the null owner as hexadecimal 0 and appends one line per call.
        // Collecting the three lines in order lets one comparison catch a lost, repeated or
        // reordered call as well as a wrong argument.
        expectedLog += "0|" + source + "|" + dest + "|DATA.LSZ|0|1\n";
    }
    // The environment belongs to the whole process and would otherwise carry over into tests that
    // run later.
    SetTestEnvironment("LSTINST_TEST_EXTRACT_RESULT", "");
    SetTestEnvironment("LSTINST_TEST_EXTRACT_LOG", "");

    Bytes written = ReadHostFile(folder_.Host("calls.log"));
    EXPECT_EQ(std::string(written.begin(), written.end()), expectedLog);
}

}  // namespace
