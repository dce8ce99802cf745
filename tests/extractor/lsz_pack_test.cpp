// `lstpack lsz`: what it writes, checked against the writer and unpacked by
// the sample extractor, and what it refuses.
#include "extractor_test_support.h"
#include "lsz_pack.h"
#include "lsz_writer.h"

namespace {

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Runs the command in this process with an argument list like that of main. The pointers refer
// into the strings of args, so nothing may be added to args once argv is being filled. The count
// leaves out the closing null pointer.
int Pack(std::vector<std::string> args)
{
    args.insert(args.begin(), "lsz");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    return LszPackCommand((int)args.size(), argv.data());
}

class LszPackTest : public testing::Test {
protected:
    // Lays out the inputs for all the tests. The files x.txt and X.TXT sit in separate folders
    // because a case-blind file system could not hold both in one, and the name of 64 characters
    // is one longer than an archive entry can hold.
    LszPackTest() : folder_(CurrentTestName())
    {
        folder_.MakeSubdir("in/a");
        folder_.MakeSubdir("in/b");
        folder_.MakeSubdir("DST");
        WriteHostFile(folder_.Host("in/readme.txt"), Text("read me\n"));
        WriteHostFile(folder_.Host("in/Data.Bin"), Bytes{0, 1, 2, 0xFF});
        WriteHostFile(folder_.Host("in/a/x.txt"), Text("a"));
        WriteHostFile(folder_.Host("in/b/X.TXT"), Text("b"));
        WriteHostFile(folder_.Host("in/" + std::string(64, 'L')), Text("long"));
    }

    ScratchDir folder_;
};

TEST_F(LszPackTest, PacksUpperCasedBaseNamesThatTheExtractorUnpacks)
{
    // The archive comes first, then the inputs. Member names drop the folder and are upper-cased,
    // so in/Data.Bin is stored as DATA.BIN.
    ASSERT_EQ(Pack({folder_.Host("OUT.LSZ").string(), folder_.Host("in/readme.txt").string(),
                    folder_.Host("in/Data.Bin").string()}),
              0);
    Bytes expected;
    std::string error;
    // Members are expected in the order of the arguments, not sorted; swapping the two would
    // change the image.
    ASSERT_TRUE(BuildLszImage({{"README.TXT", Text("read me\n")}, {"DATA.BIN", {0, 1, 2, 0xFF}}},
                              expected, error));
    EXPECT_EQ(ReadHostFile(folder_.Host("OUT.LSZ")), expected);

    // Stops the test if the library or its entry point could not be loaded, since the next
    // statement calls through this pointer.
    ASSERT_NE(SampleEntryPoint(), nullptr);
    EXPECT_EQ(SampleEntryPoint()(nullptr, folder_.Win().c_str(), folder_.Win("DST").c_str(),
                                 "OUT.LSZ", 0, 1),
              1);
    EXPECT_EQ(HostFolderNames(folder_.Host("DST")),
              (std::vector<std::string>{"DATA.BIN", "README.TXT"}));
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/DATA.BIN")), (Bytes{0, 1, 2, 0xFF}));
}

TEST_F(LszPackTest, RefusalsLeaveNoArchive)
{
    // Two cases begin with a readable file, so the refusal comes after a valid input has been
    // named and must still leave nothing behind.
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        int exitCode;
    } cases[] = {
        {"missing file", {"in/readme.txt", "in/none.txt"}, 1},
        {"one name twice", {"in/a/x.txt", "in/b/X.TXT"}, 1},
        {"name of 64 characters", {"in/" + std::string(64, 'L')}, 1},
        {"a folder", {"in/readme.txt", "in/a"}, 1},
    };
    // Without an archive none is left; an earlier one is kept as it was,
    // and no scratch file stays beside it.
    for (bool earlier : {false, true}) {
        // The round without an earlier archive has to run first: it expects no OUT.LSZ at all,
        // while the second round leaves one in the folder.
        for (const Case& c : cases) {
            // Names the case and the round in a failure message, as the checks below are shared by
            // all eight combinations.
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier archive" : ""));
            if (earlier)
                WriteHostFile(folder_.Host("OUT.LSZ"), Text("earlier"));
            std::vector<std::string> args = {folder_.Host("OUT.LSZ").string()};
            for (const std::string& input : c.inputs)
                args.push_back(folder_.Host(input).string());
            EXPECT_EQ(Pack(args), c.exitCode);
            if (earlier)
                EXPECT_EQ(ReadHostFile(folder_.Host("OUT.LSZ")), Text("earlier"));
            else
                EXPECT_FALSE(HostFileExists(folder_.Host("OUT.LSZ")));
            EXPECT_FALSE(HostFileExists(folder_.Host("OUT.LSZ.tmp")));
        }
    }
    // With no archive named the answer is 2, which sets wrong usage apart from the 1 of a refused
    // input.
    EXPECT_EQ(Pack({}), 2);
}

}  // namespace
