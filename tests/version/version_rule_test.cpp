// GetFixedVersionField and ShouldReplace over DLLs from mkpe, on both builds.
#include <gtest/gtest.h>

#include "sysdll/version_rule.h"
#include "version_dlls.h"

namespace {

using test_support::ScratchDir;
using version_dlls::Place;

// Marks an out parameter nobody wrote. Each test sets it before the call, so a written 0 can be
// told from no write at all.
const DWORD kUntouched = 0xDEADBEEF;

TEST(GetFixedVersionField, ReadsEachFieldOfTheRecord)
{
    ScratchDir dir;
    // The part before the slash is the file version, the part after it the product version. Each
    // DWORD packs two numbers, high word first: 9.10 reads back as 0x0009000A.
    const std::string dll = Place(dir, "A.DLL", "3.1.0.5/7.8.9.10");
    const struct {
        int selector;
        DWORD value;
    } fields[] = {
        {VERSION_FILE_MS, 0x00030001},
        {VERSION_FILE_LS, 0x00000005},
        {VERSION_PRODUCT_MS, 0x00070008},
        {VERSION_PRODUCT_LS, 0x0009000A},
        {VERSION_FLAGS_MASK, 0x3F},
        {VERSION_FLAGS, 0},
        {VERSION_OS, 0x00040004},
        {VERSION_TYPE, 2},
        {VERSION_SUBTYPE, 0},
    };
    for (const auto& field : fields) {
        DWORD out = kUntouched;
        EXPECT_EQ(1, GetFixedVersionField(dll.c_str(), field.selector, &out)) << field.selector;
        EXPECT_EQ(field.value, out) << field.selector;
    }
}

TEST(GetFixedVersionField, UnknownSelectorGivesZeroInOutAndResult)
{
    ScratchDir dir;
    const std::string dll = Place(dir, "A.DLL", "3.1.0.5");
    // With a record present, an unknown selector must still write a 0 over the marker. This
    // differs from a file without a record, where out keeps its old value.
    for (int selector : {0, 10, -1, 13}) {
        DWORD out = kUntouched;
        EXPECT_EQ(0, GetFixedVersionField(dll.c_str(), selector, &out)) << selector;
        EXPECT_EQ(0u, out) << selector;
    }
}

TEST(GetFixedVersionField, FileWithoutRecordLeavesOutUntouched)
{
    ScratchDir dir;
    dir.Write("TEXT.DLL", "not a PE image");
    // Four ways to have no record: a DLL built without one, a path with no file, a file that is no
    // PE image, and dir.Win() with no file name.
    const std::string paths[] = {Place(dir, "NONE.DLL", "none"), Place(dir, "GONE.DLL", "missing"),
                                 dir.Win("TEXT.DLL"), dir.Win()};
    // Selectors 0 and 10 are here on purpose: with a record they zero out, but here it must stay
    // untouched, so the lack of a record has to win over a bad selector.
    for (const std::string& path : paths)
        for (int selector : {0, 1, 2, 9, 10}) {
            DWORD out = kUntouched;
            EXPECT_EQ(0, GetFixedVersionField(path.c_str(), selector, &out)) << path;
            EXPECT_EQ(kUntouched, out) << path << " selector " << selector;
        }
}

// One row: what the installed file and the new copy carry, and the answer.
// The installed file starts read-only; it must be writable afterwards exactly
// when the answer is 1 (and it exists).
struct Row {
    const char* installed;  // nullptr: no path given
    const char* newCopy;
    int answer;
};

const Row kRows[] = {
    {nullptr, "3.1.0.0", 1},
    {"missing", "3.1.0.0", 1},
    {"none", "3.1.0.0", 1},
    {"none", "missing", 1},
    {"none", "none", 1},
    {"3.0.0.0", "3.1.0.0", 1},
    {"2.9.0.0", "3.0.0.0", 1},
    {"1.65535.0.0", "2.0.0.0", 1},
    {"3.5.0.0", "3.10.0.0", 1},
    {"3.1.0.0", "3.1.0.0", 0},
    {"3.1.0.5", "3.1.0.9", 0},
    {"4.0.0.0", "3.9.0.0", 0},
    {"3.0.0.0", "none", 0},
    {"3.0.0.0", "missing", 0},
    {"0.0.0.0", "none", 0},
    {"32768.0.0.0", "32767.0.0.0", 0},
    {"32767.0.0.0", "32768.0.0.0", 1},
    {"3.32768.0.0", "3.32767.0.0", 0},
    {"3.0.0.0/9.9.0.0", "3.1.0.0/1.0.0.0", 1},  // product versions do not count
    {"3.1.0.0/1.0.0.0", "3.1.0.0/9.0.0.0", 0},
};

class ShouldReplaceRow : public ::testing::TestWithParam<Row> {};

TEST_P(ShouldReplaceRow, AnswersAndClearsReadOnlyOnlyOnReplace)
{
    const Row& row = GetParam();
    ScratchDir dir;
    const std::string newCopy = Place(dir, "NEW.DLL", row.newCopy);
    const std::string newBytes = dir.Read("NEW.DLL");
    std::string installed;
    if (row.installed != nullptr) {
        installed = Place(dir, "OLD.DLL", row.installed);
        // The "missing" row gives a path but no file, so there is nothing to mark read-only.
        if (dir.Exists("OLD.DLL"))
            dir.SetReadOnly("OLD.DLL", true);
    }

    EXPECT_EQ(row.answer, ShouldReplace(newCopy.c_str(),
                                        row.installed != nullptr ? installed.c_str() : nullptr));

    if (dir.Exists("OLD.DLL")) {
        // A failed query returns all bits set, which would look like read-only; the assert stops
        // the row before that bit is tested.
        const DWORD attributes = GetFileAttributesA(installed.c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
        EXPECT_EQ(row.answer == 0, (attributes & FILE_ATTRIBUTE_READONLY) != 0);
    }
    EXPECT_EQ(newBytes, dir.Read("NEW.DLL"));  // the new copy is never changed
}

// gtest wants unique names of letters, digits and underscores. Row 8 becomes
// 3_5_0_0_vs_3_10_0_0_8, and the index keeps rows apart even if their texts flatten alike.
std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = std::string(info.param.installed ? info.param.installed : "null") + "_vs_" +
                       info.param.newCopy;
    for (char& c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, ShouldReplaceRow, ::testing::ValuesIn(kRows), RowName);

TEST(ShouldReplace, SixtyFourBitCopiesAreWeighedToo)
{
    ScratchDir dir;
    // A PE32+ image has a longer optional header, so its resources are found at another offset
    // than in a 32-bit one. With 3.2 against 3.1, the answer 1 alone would also fit a new copy
    // compared correctly or an installed file without a record, so the installed one carries a
    // record.
    mkpe::DllOptions wide = version_dlls::OptionsFor("3.2.0.0");
    wide.pe32plus = true;
    std::vector<uint8_t> image = mkpe::BuildDll(wide);
    dir.Write("NEW.DLL", std::string(image.begin(), image.end()));
    const std::string installed = Place(dir, "OLD.DLL", "3.1.0.0");
    EXPECT_EQ(1, ShouldReplace(dir.Win("NEW.DLL").c_str(), installed.c_str()));
}

}  // namespace
