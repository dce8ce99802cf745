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
        size_t quote = line.find('"');
        if (line.compare(0, start.size(), start) != 0 || quote == std::string::npos)
            continue;
        DefinedText defined = {(UINT)std::strtoul(line.c_str() + start.size(), nullptr, 10), ""};
        for (size_t i = quote + 1; i < line.size() && line[i] != '"'; ++i)
            defined.text += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
        texts.push_back(defined);
    }
    return texts;
}

TEST_F(Messages, EveryTextOfTheStringListComesBackWhole)
{
    const std::vector<DefinedText> texts = ReadStringsDef();
    ASSERT_GE(texts.size(), 21u) << "res/strings.def read as too short";
    for (const DefinedText& d : texts) {
        for (int slot : {0, 1})
            EXPECT_STREQ(LoadText(d.id, slot), d.text.c_str()) << "id " << d.id << " slot " << slot;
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
    test_support::TakeBoxLog();  // only this box below
    ShowErrorBox(IDS_NO_DEST_DIR);
    EXPECT_STREQ(slot1, "Error");
    EXPECT_STREQ(slot0, "No destination directory specified");
    // The native layer also logs every box: it shows what the box was given.
    if (test_support::BoxLogAvailable()) {
        const std::vector<std::string> boxes = test_support::TakeBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("\"caption\":\"Error\""), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("\"text\":\"No destination directory specified\""),
                  std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find("\"style\":0"), std::string::npos) << boxes[0];
    }
}

}  // namespace
