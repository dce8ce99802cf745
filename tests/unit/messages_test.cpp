/*
 * Checks the program's texts and the error box built from them. LoadText puts a text into one of
 * two slots and returns a pointer to that slot, so an earlier pointer shows whatever was loaded
 * there last; several tests rest on this. The texts are compared once with the list read from the
 * source tree and once with literals written here. ShowErrorBox is checked through the slots it
 * fills and, where a box log exists, through the log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "messages/process_handles.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "host_files.h"
#include "scratch_dir.h"
#include "test_boxes.h"

namespace {

class Messages : public ::testing::Test {
protected:
    // A null name gives the module of the running test program. Setting it before each test keeps
    // the tests independent of their order.
    void SetUp() override { g_hInstance = GetModuleHandleA(nullptr); }
};

// The texts of res/strings.def, read from the source tree: id and text of
// each LSTINST_TEXT(id, name, "text") line, the text's \" and \\ undone.
struct DefinedText {
    UINT id;
    std::string text;
};

std::vector<DefinedText> ReadStringsDef()
{
#ifdef _WIN32
    const std::string path = test_support::ZDrivePath(LSTINST_STRINGS_DEF);
#else
    const std::string path = LSTINST_STRINGS_DEF;
#endif
    std::istringstream in(test_support::ReadHostText(path));
    std::vector<DefinedText> texts;
    for (std::string line; std::getline(in, line);) {
        const std::string start = "LSTINST_TEXT(";
        // The first quote on the line opens the text. Lines that do not begin with the macro name,
        // or have no quote, are skipped, so a text must stand on the same line as its macro.
        size_t quote = line.find('"');
        if (line.compare(0, start.size(), start) != 0 || quote == std::string::npos)
            continue;
        // strtoul stops at the first character that is no digit, so the rest of the line does no
        // harm.
        DefinedText defined = {(UINT)std::strtoul(line.c_str() + start.size(), nullptr, 10), ""};
        // A backslash is dropped and the character behind it taken as it is, so an escaped quote
        // does not end the text: a\"b gives a"b. Escapes such as \n are not translated and would
        // give a plain n.
        for (size_t i = quote + 1; i < line.size() && line[i] != '"'; ++i)
            defined.text += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
        texts.push_back(defined);
    }
    return texts;
}

TEST_F(Messages, EveryTextOfTheStringListComesBackWhole)
{
    const std::vector<DefinedText> texts = ReadStringsDef();
    // Without this, a list that could not be read would leave the loop empty and the test would
    // pass.
    ASSERT_GE(texts.size(), 21u) << "res/strings.def read as too short";
    for (const DefinedText& d : texts) {
        for (int slot : {0, 1})
            EXPECT_STREQ(LoadText(d.id, slot), d.text.c_str()) << "id " << d.id << " slot " << slot;
    }
}

// The seventeen texts every setup author and installed medium relies on,
// written out here rather than read from res/strings.def, so that a slip in
// that file is caught: each id under its name, exactly these bytes.
TEST_F(Messages, TheSeventeenTextsAreExact)
{
    struct Case {
        UINT id;
        const char* name;
        const char* text;
    };
    // The compare is exact, case included: the file name ZADIVEVU.DLL and the spelling
    // ZADivevu.DLL inside a message must both stay as they are.
    const Case cases[] = {
        {IDS_EXTRACTOR_DLL, "IDS_EXTRACTOR_DLL", "ZADIVEVU.DLL"},
        {IDS_LZ_BAD_SOURCE, "IDS_LZ_BAD_SOURCE", "The source file handle is not valid."},
        {IDS_LZ_CAPTION, "IDS_LZ_CAPTION", "Decompression Error"},
        {IDS_LZ_TOO_MANY_FILES, "IDS_LZ_TOO_MANY_FILES",
         "The maximum number of open file handles have been exceeded."},
        {IDS_LZ_BAD_FORMAT, "IDS_LZ_BAD_FORMAT", "Unrecognizable source file format."},
        {IDS_LZ_BAD_DEST, "IDS_LZ_BAD_DEST", "Invalid destination file handle."},
        {IDS_LZ_LOCK_FAILED, "IDS_LZ_LOCK_FAILED", "Failed to lock output file."},
        {IDS_MFC30_PACKED, "IDS_MFC30_PACKED", "MFC30.DL_"},
        {IDS_MFC30_DLL, "IDS_MFC30_DLL", "MFC30.DLL"},
        {IDS_NO_EXTRACTOR, "IDS_NO_EXTRACTOR",
         "ZADivevu.DLL not loaded, cannot decompress LSZ files"},
        {IDS_ERROR_CAPTION, "IDS_ERROR_CAPTION", "Error"},
        {IDS_NO_LIST_FILE, "IDS_NO_LIST_FILE", "No LST file specified"},
        {IDS_LIST_FAILED, "IDS_LIST_FAILED", "Failed to process LST file"},
        {IDS_MFC_COPY_FAILED, "IDS_MFC_COPY_FAILED", "Failed to copy MFC DLLs"},
        {IDS_NO_DEST_DIR, "IDS_NO_DEST_DIR", "No destination directory specified"},
        {IDS_MSVCRT20_PACKED, "IDS_MSVCRT20_PACKED", "MSVCRT20.DL_"},
        {IDS_MSVCRT20_DLL, "IDS_MSVCRT20_DLL", "MSVCRT20.DLL"},
    };
    UINT expectedId = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, expectedId++) << c.name << ": ids run from 1 to 17 without a gap";
        for (int slot : {0, 1})
            EXPECT_STREQ(LoadText(c.id, slot), c.text) << c.name << " slot " << slot;
    }
}

TEST_F(Messages, TwoSlotsHoldTwoTextsAtOnce)
{
    LPCSTR second = LoadText(IDS_MFC30_DLL, 1);
    // Slot 1 is filled first and checked after this call, so a load into slot 0 that spilled over
    // or shared the buffer would show.
    LPCSTR first = LoadText(IDS_MFC30_PACKED, 0);
    EXPECT_NE(first, second);
    EXPECT_STREQ(second, "MFC30.DLL");
    EXPECT_STREQ(first, "MFC30.DL_");
}

TEST_F(Messages, ReloadReplacesTextUnderKeptPointer)
{
    for (int slot : {0, 1}) {
        // The longest of the seventeen texts goes in first and a short one replaces it.
        LPCSTR kept = LoadText(IDS_LZ_TOO_MANY_FILES, slot);
        LPCSTR again = LoadText(IDS_ERROR_CAPTION, slot);
        EXPECT_EQ(kept, again) << "slot " << slot;
        EXPECT_STREQ(kept, "Error") << "slot " << slot;  // no tail of the longer text
    }
}

TEST_F(Messages, ErrorBoxLeavesCaptionInSlotOneAndTextInSlotZero)
{
    // These loads serve to get the two slot addresses. The texts they leave differ from what the
    // box loads, so the checks below cannot pass on old contents.
    LPCSTR slot0 = LoadText(IDS_MFC30_PACKED, 0);
    LPCSTR slot1 = LoadText(IDS_MFC30_DLL, 1);
    // Taking the log also empties it, which is why one entry is expected afterwards.
    test_support::TakeBoxLog();  // only this box below
    ShowErrorBox(IDS_NO_DEST_DIR);
    EXPECT_STREQ(slot1, "Error");
    EXPECT_STREQ(slot0, "No destination directory specified");
    // The native layer also logs every box: it shows what the box was given.
    if (test_support::BoxLogAvailable()) {
        const std::vector<std::string> boxes = test_support::TakeBoxLog();
        // Stops the test here if the log is empty, before boxes[0] is read.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("\"caption\":\"Error\""), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("\"text\":\"No destination directory specified\""),
                  std::string::npos)
            << boxes[0];
        // Style 0 is MB_OK: one OK button and no icon.
        EXPECT_NE(boxes[0].find("\"style\":0"), std::string::npos) << boxes[0];
    }
}

}  // namespace
