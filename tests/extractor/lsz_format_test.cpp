// The LSZ layout as docs/lsz-format.md gives it, the checksum and the name
// rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsz_crc32.h"
#include "lsz_name.h"
#include "lsz_writer.h"

namespace {

TEST(LszFormat, ChecksumIsTheCrc32OfZip)
{
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(LszCrc32(0, "123456789", 9), 0xCBF43926u);
    // Continuing over pieces gives the checksum of the whole.
    EXPECT_EQ(LszCrc32(LszCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(LszCrc32(0, "", 0), 0u);
}

// Builds the expected file by hand, independently of the writer: a 12-byte header, one 72-byte
// entry and the two data bytes, 86 bytes in all.
TEST(LszFormat, OneMemberArchiveHasTheDocumentedBytes)
{
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_TRUE(BuildLszImage({{"A", {'h', 'i'}}}, image, error)) << error;

    // Starting from zeros also pins down the unused bytes: those after the name up to offset 64
    // and the upper three bytes of the size must be 0.
    std::vector<unsigned char> entry(72, 0);
    entry[0] = 'A';
    uint32_t dataCrc = LszCrc32(0, "hi", 2);
    entry[64] = 2;
    // Least significant byte first: shifts of 0, 8, 16 and 24 fill offsets 68 to 71.
    for (int i = 0; i < 4; ++i)
        entry[68 + i] = (unsigned char)(dataCrc >> (8 * i));
    // This checksum covers the entry, data checksum included, so it can be taken only once the
    // entry is filled in.
    uint32_t tableCrc = LszCrc32(0, entry.data(), entry.size());

    std::vector<unsigned char> expected = {'L', 'S', 'Z', 0x1A, 1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        expected.push_back((unsigned char)(tableCrc >> (8 * i)));
    expected.insert(expected.end(), entry.begin(), entry.end());
    expected.push_back('h');
    expected.push_back('i');
    EXPECT_EQ(image, expected);
}

TEST(LszFormat, PlainNames)
{
    // Near misses of the refused names. COM10 has a digit too many, LPT has none, and 0xB4 is not
    // a superscript digit. In "CON X.TXT" the blank is inside the base, which is therefore "CON X"
    // and no device.
    const char* accepted[] = {"README.TXT", "a b.txt", "\xC9T\xC9.DAT", "CONFIG.SYS",
                              "COM10",      "LPT",     ".PROFILE",      "NULL.TXT",
                              "CON X.TXT",  "COM\xB4", "LPT\xBC",       "COMA"};
    for (const char* name : accepted)
        EXPECT_TRUE(LszIsPlainName(name)) << name;

    const std::string tooLong(64, 'X');
    // Device names count with an extension and with blanks before the dot: "nul  .x" is read as
    // NUL.
    const char* refused[] = {
        "",        "..",          "A..B",          "..\\X",    "X/Y",     "X\\Y",    "C:X",
        "*.TXT",   "A?B",         "A|B",           "A\"B",     "A<B",     "A>B",     "TAB\t",
        "DEL\x7F", "TRAIL.",      "TRAIL ",        "CON",      "con.txt", "Aux.Dat", "COM1",
        "lpt9.x",  "CONOUT$",     tooLong.c_str(), "CON .TXT", "nul  .x", "COM0",    "LPT0",
        "COM\xB9", "lpt\xB2.txt", "COM\xB3 .DAT"};
    for (const char* name : refused)
        EXPECT_FALSE(LszIsPlainName(name)) << name;
    // The size field starts at offset 64 of an entry, which leaves room for 63 characters and a
    // closing NUL.
    EXPECT_TRUE(LszIsPlainName(std::string(63, 'X').c_str()));
}

// Two names that Windows (and the native layer) take for one file.
TEST(LszFormat, SameNameFoldsWindows1252Letters)
{
    EXPECT_TRUE(LszSameName("readme.txt", "README.TXT"));
    EXPECT_TRUE(LszSameName("\xE9.TXT", "\xC9.TXT"));  // e-acute, E-acute
    EXPECT_TRUE(LszSameName("\x9A", "\x8A"));          // s-caron, S-caron
    EXPECT_TRUE(LszSameName("\xFF", "\x9F"));          // y-diaeresis, Y-diaeresis
    // These two lie 0x20 apart like a letter and its capital (0xF7 - 0x20 = 0xD7), so folding the
    // whole range would wrongly make them one name.
    EXPECT_FALSE(LszSameName("\xF7", "\xD7"));         // division and multiplication signs
    // Tried in both orders, because a comparison that stops at the end of one argument would miss
    // the longer name on one side.
    EXPECT_FALSE(LszSameName("A.TXT", "A.TXTX"));
    EXPECT_FALSE(LszSameName("A.TXTX", "A.TXT"));
}

TEST(LszFormat, WriterRefusesWhatTheExtractorWouldRefuse)
{
    std::vector<unsigned char> image;
    std::string error;
    EXPECT_FALSE(BuildLszImage({{"SUB\\X.TXT", {}}}, image, error));
    EXPECT_FALSE(BuildLszImage({{"X.TXT", {}}, {"x.txt", {}}}, image, error));
    // The explicit length 3 keeps the NUL inside the name; built from the literal alone, the
    // string would end after "A".
    EXPECT_FALSE(BuildLszImage({{std::string("A\0B", 3), {}}}, image, error));
    EXPECT_FALSE(BuildLszImage(std::vector<LszMember>(257, LszMember{"X", {}}), image, error));
    std::vector<LszMember> full;
    for (int i = 0; i < 256; ++i)
        full.push_back({"F" + std::to_string(i), {}});
    EXPECT_TRUE(BuildLszImage(full, image, error)) << error;
}

}  // namespace
