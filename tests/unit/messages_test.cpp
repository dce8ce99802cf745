#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "messages/process_handles.h"
#include "messages/messages.h"
#include "messages/string_ids.h"
#include "test_boxes.h"

namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override { g_hInstance = GetModuleHandleA(nullptr); }
};

TEST_F(Messages, EveryTextComesBackWhole)
{
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {1, "ZADIVEVU.DLL"},
        {2, "The source file handle is not valid."},
        {3, "Decompression Error"},
        {4, "The maximum number of open file handles have been exceeded."},
        {5, "Unrecognizable source file format."},
        {6, "Invalid destination file handle."},
        {7, "Failed to lock output file."},
        {8, "MFC30.DL_"},
        {9, "MFC30.DLL"},
        {10, "ZADivevu.DLL not loaded, cannot decompress LSZ files"},
        {11, "Error"},
        {12, "No LST file specified"},
        {13, "Failed to process LST file"},
        {14, "Failed to copy MFC DLLs"},
        {15, "No destination directory specified"},
        {16, "MSVCRT20.DL_"},
        {17, "MSVCRT20.DLL"},
        // Texts of the failures the tool reports beyond the first seventeen.
        {18, "Failed to write the destination file."},
        {19, "The file could not be expanded."},
        {20, "The file path is too long."},
        {21, "A command line value is longer than 259 characters."},
    };
    for (const Case& c : cases) {
        for (int slot : {0, 1})
            EXPECT_STREQ(LoadText(c.id, slot), c.text) << "id " << c.id << " slot " << slot;
    }
}

TEST_F(Messages, TwoSlotsHoldTwoTextsAtOnce)
{
    LPCSTR second = LoadText(IDS_MFC30_DLL, 1);
    LPCSTR first = LoadText(IDS_MFC30_PACKED, 0);
    EXPECT_NE(first, second);
    EXPECT_STREQ(second, "MFC30.DLL");
    EXPECT_STREQ(first, "MFC30.DL_");
}

TEST_F(Messages, ReloadReplacesTextUnderKeptPointer)
{
    for (int slot : {0, 1}) {
        LPCSTR kept = LoadText(IDS_LZ_TOO_MANY_FILES, slot);
        LPCSTR again = LoadText(IDS_ERROR_CAPTION, slot);
        EXPECT_EQ(kept, again) << "slot " << slot;
        EXPECT_STREQ(kept, "Error") << "slot " << slot;  // no tail of the longer text
    }
}

TEST_F(Messages, ErrorBoxLeavesCaptionInSlotOneAndTextInSlotZero)
{
    LPCSTR slot0 = LoadText(IDS_MFC30_PACKED, 0);
    LPCSTR slot1 = LoadText(IDS_MFC30_DLL, 1);
#ifndef _WIN32
    // The native layer also logs every box: it shows what the box was given.
    const std::string log = ::testing::TempDir() + "lstinst-messages-boxes.jsonl";
    std::remove(log.c_str());
    setenv("LSTINST_BOXLOG", log.c_str(), 1);
#endif
    ShowErrorBox(IDS_NO_DEST_DIR);
    EXPECT_STREQ(slot1, "Error");
    EXPECT_STREQ(slot0, "No destination directory specified");
#ifndef _WIN32
    unsetenv("LSTINST_BOXLOG");
    FILE* in = std::fopen(log.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), in), nullptr);
    std::fclose(in);
    std::remove(log.c_str());
    const std::string box(line);
    EXPECT_NE(box.find("\"caption\":\"Error\""), std::string::npos) << box;
    EXPECT_NE(box.find("\"text\":\"No destination directory specified\""), std::string::npos)
        << box;
    EXPECT_NE(box.find("\"style\":0"), std::string::npos) << box;
#endif
}

}  // namespace
