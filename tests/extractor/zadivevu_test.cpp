// The sample extractor ZADIVEVU.DLL against good, damaged and hostile LSZ
// archives, called as the setup tool calls it.
#include <functional>

#include "extractor_test_support.h"
#include "lsz_crc32.h"
#include "lsz_format.h"
#include "lsz_writer.h"

namespace {

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Three members: a small one, an empty one, one larger than the extractor's
// read buffer.
std::vector<LszMember> SampleMembers()
{
    // The index times 7 repeats every 256 bytes, so i / 251 is added to make blocks of that size
    // differ: byte 0 is 0, but byte 256 is 1792 + 1, which is 1 after the cast. A buffer written
    // twice or out of order therefore shows up in the comparison.
    Bytes big(40000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (unsigned char)(i * 7 + i / 251);
    // The order matters to the damage cases below, which go by index: 0 is A.TXT, 1 is the empty
    // member, and 2 is BIG.BIN, whose data ends the file.
    return {{"A.TXT", Text("alpha\r\n")}, {"EMPTY.DAT", {}}, {"BIG.BIN", big}};
}

Bytes SampleImage()
{
    Bytes image;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(BuildLszImage(SampleMembers(), image, error)) << error;
    return image;
}

// Entries lie back to back right after the header. The index is not checked against the archive's
// member count.
size_t EntryOffset(size_t index)
{
    return LSZ_HEADER_SIZE + index * LSZ_ENTRY_SIZE;
}

void FixTableCrc(Bytes& image)
{
    // The count comes from the image's own header, so the table must be whole and the count true
    // before this is called. The sum covers the table alone, neither header nor member data.
    size_t count = LszGet16(&image[6]);
    LszPut32(&image[8], LszCrc32(0, &image[LSZ_HEADER_SIZE], count * LSZ_ENTRY_SIZE));
}

// Writes `name` into member `index`'s name field as raw bytes (64 of them
// leave no NUL) and makes the table's checksum right again.
void SetRawName(Bytes& image, size_t index, const std::string& name)
{
    unsigned char* field = &image[EntryOffset(index)];
    // The whole field is rewritten, so nothing of the old name stays behind a shorter one.
    // Characters beyond the field are dropped.
    for (size_t i = 0; i < LSZ_NAME_FIELD_SIZE; ++i)
        field[i] = i < name.size() ? (unsigned char)name[i] : 0;
    // Without this the extractor would stop at the table checksum, and the name itself would never
    // be judged.
    FixTableCrc(image);
}

class ZadivevuTest : public testing::Test {
protected:
    ZadivevuTest() : folder_(CurrentTestName())
    {
        folder_.MakeSubdir("SRC");
        folder_.MakeSubdir("DST");
        // Throws away boxes left by an earlier test, which would otherwise be counted against this
        // one.
        TakeBoxLog();
    }

    // Checked here and not in the constructor, where ASSERT cannot be used. A failure here keeps
    // the test body from running and calling a null pointer.
    void SetUp() override { ASSERT_NE(SampleEntryPoint(), nullptr); }

    // Puts the archive in SRC, replacing the one from the call before, and gives back the
    // extractor's own answer: 1 for success, 0 for refusal. Mode 1 extracts and mode 0 only
    // checks. The destination is relative to the scratch folder and is not created here.
    LONG Extract(const Bytes& archive, LONG mode = 1, const std::string& dest = "DST")
    {
        WriteHostFile(folder_.Host("SRC/DATA.LSZ"), archive);
        return SampleEntryPoint()(nullptr, folder_.Win("SRC").c_str(), folder_.Win(dest).c_str(),
                                  "DATA.LSZ", 0, mode);
    }

    std::vector<std::string> Written() { return HostFolderNames(folder_.Host("DST")); }

    // Natively: exactly one box, the extractor's, whose text holds `fragment`.
    void ExpectOneBoxSaying(const std::string& fragment)
    {
        if (!BoxLogAvailable())
            return;
        // Taking the log also empties it, so a test that loops over cases sees just the boxes of
        // the current round.
        std::vector<std::string> boxes = TakeBoxLog();
        // Guards the boxes[0] below against an empty list. It leaves this helper only; the calling
        // test goes on.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("\"caption\":\"Extractor\""), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("\"style\":16"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(fragment), std::string::npos) << boxes[0];
    }

    void ExpectNoBox()
    {
        if (BoxLogAvailable()) {
            // Compared with an empty list instead of tested with empty(), so that a failure prints
            // the boxes.
            EXPECT_EQ(TakeBoxLog(), std::vector<std::string>());
        }
    }

    ScratchDir folder_;
};

TEST_F(ZadivevuTest, ExtractsEveryMemberOverwritingOldFiles)
{
    // The old text has 25 bytes and the new one 7. An overwrite that did not truncate would leave
    // 18 old bytes at the end and fail the comparison.
    WriteHostFile(folder_.Host("DST/A.TXT"), Text("an older and longer A.TXT"));
    EXPECT_EQ(Extract(SampleImage()), 1);
    EXPECT_EQ(Written(), (std::vector<std::string>{"A.TXT", "BIG.BIN", "EMPTY.DAT"}));
    for (const LszMember& member : SampleMembers())
        EXPECT_EQ(ReadHostFile(folder_.Host("DST/" + member.name)), member.data) << member.name;
    ExpectNoBox();
}

TEST_F(ZadivevuTest, SourceDirectoryEndingInBackslashWorks)
{
    // Extract() passes the source folder without a closing backslash, so this test makes the call
    // itself.
    WriteHostFile(folder_.Host("SRC/DATA.LSZ"), SampleImage());
    std::string source = folder_.Win("SRC") + "\\";
    EXPECT_EQ(
        SampleEntryPoint()(nullptr, source.c_str(), folder_.Win("DST").c_str(), "DATA.LSZ", 0, 1),
        1);
    EXPECT_EQ(Written().size(), 3u);
}

TEST_F(ZadivevuTest, CheckModeWritesNothing)
{
    EXPECT_EQ(Extract(SampleImage(), 0), 1);
    EXPECT_TRUE(Written().empty());
    ExpectNoBox();
}

TEST_F(ZadivevuTest, ArchiveWithoutMembersSucceeds)
{
    Bytes image;
    std::string error;
    ASSERT_TRUE(BuildLszImage({}, image, error));
    EXPECT_EQ(Extract(image), 1);
    EXPECT_TRUE(Written().empty());
}

TEST_F(ZadivevuTest, MissingArchiveFails)
{
    EXPECT_EQ(SampleEntryPoint()(nullptr, folder_.Win("SRC").c_str(), folder_.Win("DST").c_str(),
                                 "NONE.LSZ", 0, 1),
              0);
    ExpectOneBoxSaying("Cannot open the archive");
}

TEST_F(ZadivevuTest, UnknownArgumentsAreRefused)
{
    // The archive is good, so a refusal can only come from the arguments.
    WriteHostFile(folder_.Host("SRC/DATA.LSZ"), SampleImage());
    std::string source = folder_.Win("SRC"), dest = folder_.Win("DST");
    // Each row changes one argument of a call that would succeed: reserved, then mode above and
    // below the known values, then a null archive name.
    struct Case {
        const char* name;
        LONG reserved;
        LONG mode;
    } cases[] = {{"DATA.LSZ", 1, 1}, {"DATA.LSZ", 0, 2}, {"DATA.LSZ", 0, -1}, {nullptr, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reserved " << c.reserved << " mode " << c.mode);
        EXPECT_EQ(
            SampleEntryPoint()(nullptr, source.c_str(), dest.c_str(), c.name, c.reserved, c.mode),
            0);
        ExpectOneBoxSaying("arguments it does not know");
    }
    EXPECT_TRUE(Written().empty());
}

// Every damaged or hostile archive: 0, one box that says what is wrong, and
// not one file written.
TEST_F(ZadivevuTest, DamagedOrHostileArchivesWriteNothing)
{
    // Each row edits a fresh sample image and names a fragment its box must hold. Damage inside
    // the table is followed by FixTableCrc() unless the checksum is the point of the row. Most
    // name rows rename the empty member 1; the duplicate row gives member 2 the name "a.txt",
    // which must clash with A.TXT despite the case.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* boxSays;
    } cases[] = {
        {"wrong magic", [](Bytes& b) { b[0] = 'M'; }, "is not an LSZ archive"},
        {"shorter than a header", [](Bytes& b) { b.resize(5); }, "is not an LSZ archive"},
        {"version 2", [](Bytes& b) { LszPut16(&b[4], 2); }, "format version"},
        {"257 members", [](Bytes& b) { LszPut16(&b[6], 257); }, "more than 256 members"},
        {"table cut short", [](Bytes& b) { b.resize(EntryOffset(1) + 10); },
         "member table is cut short"},
        {"table checksum", [](Bytes& b) { b[EntryOffset(0) + 70] ^= 1; },
         "member table fails its checksum"},
        {"member bytes changed", [](Bytes& b) { b.back() ^= 0x80; },
         "member BIG.BIN fails its checksum"},
        {"last member cut short", [](Bytes& b) { b.pop_back(); }, "member BIG.BIN is cut short"},
        {"size past the file",
         [](Bytes& b) {
             // A size this near the 32-bit limit wraps when added to the member's offset:
             // 0xFFFFFFF0 + 0x10 is already 0. A check on such a sum would let it pass.
             LszPut32(&b[EntryOffset(0) + LSZ_NAME_FIELD_SIZE], 0xFFFFFFF0u);
             FixTableCrc(b);
         },
         "member A.TXT is cut short"},
        {"data after the last member", [](Bytes& b) { b.push_back(0); }, "goes on past"},
        {"same name twice", [](Bytes& b) { SetRawName(b, 2, "a.txt"); }, "a.txt twice"},
        {"name climbs up", [](Bytes& b) { SetRawName(b, 1, "..\\EVIL.TXT"); }, "not a plain"},
        {"name with slash", [](Bytes& b) { SetRawName(b, 1, "../EVIL.TXT"); }, "not a plain"},
        {"name in a folder", [](Bytes& b) { SetRawName(b, 1, "SUB\\EVIL.TXT"); }, "not a plain"},
        {"name with a drive", [](Bytes& b) { SetRawName(b, 1, "C:EVIL.TXT"); }, "not a plain"},
        {"dot dot inside", [](Bytes& b) { SetRawName(b, 1, "A..B"); }, "not a plain"},
        {"control character", [](Bytes& b) { SetRawName(b, 1, "BELL\a.TXT"); }, "BELL?.TXT"},
        {"device name", [](Bytes& b) { SetRawName(b, 1, "nul.txt"); }, "not a plain"},
        {"trailing dot", [](Bytes& b) { SetRawName(b, 1, "TRAIL."); }, "not a plain"},
        {"empty name", [](Bytes& b) { SetRawName(b, 1, ""); }, "not a plain"},
        {"name without NUL", [](Bytes& b) { SetRawName(b, 1, std::string(64, 'N')); },
         "not a plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = SampleImage();
        c.damage(image);
        EXPECT_EQ(Extract(image), 0);
        EXPECT_TRUE(Written().empty());
        ExpectOneBoxSaying(c.boxSays);
    }
}

// Any single changed byte and any cut, anywhere in the file, is caught
// before a file is written.
TEST_F(ZadivevuTest, EveryOneByteChangeAndEveryCutIsCaught)
{
    // Kept tiny because every byte of it costs two extractions.
    Bytes good;
    std::string error;
    ASSERT_TRUE(BuildLszImage({{"A.TXT", Text("alpha")}, {"B", Text("b")}}, good, error));
    for (size_t offset = 0; offset < good.size(); ++offset) {
        SCOPED_TRACE(testing::Message() << "byte " << offset);
        Bytes changed = good;
        // Flipping a bit always gives a different byte, whatever the old value was.
        changed[offset] ^= 0x01;
        EXPECT_EQ(Extract(changed), 0);
        // Holds the first `offset` bytes: an empty file in the first round, one byte short of
        // whole in the last.
        Bytes cut(good.begin(), good.begin() + (long)offset);
        EXPECT_EQ(Extract(cut), 0);
        // Stops at the first file written, since it would stay in DST and fail every later round
        // too.
        ASSERT_TRUE(Written().empty());
    }
    TakeBoxLog();
}

TEST_F(ZadivevuTest, MemberThatWouldReplaceTheArchiveIsRefused)
{
    Bytes image;
    std::string error;
    ASSERT_TRUE(BuildLszImage({{"DATA.LSZ", Text("not the archive")}}, image, error));
    // With SRC as the destination, the member's target path is the archive being read.
    EXPECT_EQ(Extract(image, 1, "SRC"), 0);
    EXPECT_EQ(ReadHostFile(folder_.Host("SRC/DATA.LSZ")), image);
    ExpectOneBoxSaying("overwrite the archive itself");
}

TEST_F(ZadivevuTest, OutputPathTooLongWritesNothing)
{
    // "DST\", 250 letters, a backslash and "A.TXT" make 260 characters even without the scratch
    // folder's path, which leaves no room for the NUL within MAX_PATH. The folder does not exist
    // either, so the box expected below also shows that length is judged first.
    std::string longDir = "DST\\" + std::string(250, 'D');
    EXPECT_EQ(Extract(SampleImage(), 1, longDir), 0);
    EXPECT_TRUE(Written().empty());
    ExpectOneBoxSaying("is too long");
}

TEST_F(ZadivevuTest, MissingDestinationDirectoryFails)
{
    EXPECT_EQ(Extract(SampleImage(), 1, "NOWHERE"), 0);
    // The extractor must not create the missing folder.
    EXPECT_FALSE(HostFileExists(folder_.Host("NOWHERE")));
    ExpectOneBoxSaying("Cannot write");
}

// A read-only file in the way: nothing is extracted, and every file of the
// destination stays as it was. (Wine running as root writes over read-only
// files, so natively only.)
TEST_F(ZadivevuTest, ReadOnlyTargetStopsTheExtraction)
{
    if (!BoxLogAvailable())
        GTEST_SKIP() << "Wine as root ignores the read-only attribute";
    // A.TXT comes before BIG.BIN in the archive. Writing members in turn would replace it before
    // meeting the read-only file, so its old text proves that the obstacle is found first.
    WriteHostFile(folder_.Host("DST/A.TXT"), Text("older A"));
    WriteHostFile(folder_.Host("DST/BIG.BIN"), Text("kept"));
    ASSERT_TRUE(SetFileAttributesA(folder_.Win("DST\\BIG.BIN").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Extract(SampleImage()), 0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"A.TXT", "BIG.BIN"}));
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/A.TXT")), Text("older A"));
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/BIG.BIN")), Text("kept"));
    ExpectOneBoxSaying("Cannot write");
    // Windows does not delete a read-only file, so the attribute is taken off again at the end.
    SetFileAttributesA(folder_.Win("DST\\BIG.BIN").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A member of the name of a library loaded from the destination (the
// extractor itself, say): refused before anything is written, on Windows
// and natively, and the library's file is left whole.
TEST_F(ZadivevuTest, LoadedLibraryInTheWayStopsTheExtraction)
{
    const Bytes library = ReadHostFile(SampleExtractor());
    WriteHostFile(folder_.Host("DST/ZADIVEVU.DLL"), library);
    WriteHostFile(folder_.Host("DST/A.TXT"), Text("older A"));
    // Loads the copy in DST, so that the very file the archive wants to replace is in use.
    HMODULE loaded = LoadLibraryA(folder_.Win("DST\\ZADIVEVU.DLL").c_str());
    ASSERT_NE(loaded, nullptr);

    Bytes archive;
    std::string error;
    // A.TXT again goes first, to show that not even the members before the blocked one are
    // written.
    ASSERT_TRUE(BuildLszImage({{"A.TXT", Text("new A")}, {"ZADIVEVU.DLL", Text("not a library")}},
                              archive, error))
        << error;
    EXPECT_EQ(Extract(archive), 0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"A.TXT", "ZADIVEVU.DLL"}));
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/A.TXT")), Text("older A"));
    EXPECT_EQ(ReadHostFile(folder_.Host("DST/ZADIVEVU.DLL")), library);
    ExpectOneBoxSaying("Cannot write");
    // Released only after the extraction and its checks, because the file counts as in use just
    // while the module is loaded.
    FreeLibrary(loaded);
}

}  // namespace
