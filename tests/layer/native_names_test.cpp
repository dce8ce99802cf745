// Names a Linux folder may hold and a Windows one cannot: names that differ
// in letter case alone. Each exact spelling reaches its own file; any other
// spelling reaches one of them, and the other once that one is gone.
#include "layer_test_support.h"
#include "platform/posix/layer.h"

namespace {

using layer_test::ScratchDir;

std::string ContentOf(const std::string& winPath)
{
    HANDLE file = CreateFileA(winPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "error " + std::to_string(GetLastError());
    char buffer[16];
    DWORD got = 0;
    ReadFile(file, buffer, sizeof(buffer), &got, NULL);
    CloseHandle(file);
    return std::string(buffer, got);
}

TEST(NamesDifferingInLetterCaseAlone, EachSpellingItsFileAndAnotherOneOfThem)
{
    ScratchDir dir;
    for (int i = 0; i < 300; ++i)  // enough names that the folder's table grows
        dir.Write("Other" + std::to_string(i) + ".txt", "o");
    dir.Write("readme.txt", "lower");
    dir.Write("README.TXT", "upper");
    EXPECT_EQ(ContentOf(dir.Win("readme.txt")), "lower");
    EXPECT_EQ(ContentOf(dir.Win("README.TXT")), "upper");
    std::string either = ContentOf(dir.Win("ReadMe.Txt"));
    EXPECT_TRUE(either == "lower" || either == "upper") << either;

    const char* first = either == "lower" ? "readme.txt" : "README.TXT";
    const char* second = either == "lower" ? "upper" : "lower";
    ASSERT_TRUE(DeleteFileA(dir.Win(first).c_str()));
    EXPECT_EQ(ContentOf(dir.Win("ReadMe.Txt")), second);
    EXPECT_EQ(ContentOf(dir.Win("OTHER299.TXT")), "o");
    EXPECT_EQ(ContentOf(dir.Win(first)), second) << "the removed spelling reaches the other file";
}

// The test that lets an ASCII name through as its own UTF-8 reads eight,
// then four, then single bytes: a high byte is seen at every place.
TEST(IsAscii, AHighByteAnywhere)
{
    for (size_t length = 0; length <= 20; ++length) {
        std::string text(length, 'a');
        EXPECT_TRUE(layer::IsAscii(text.data(), text.size())) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string high = text;
            high[at] = '\x80';
            EXPECT_FALSE(layer::IsAscii(high.data(), high.size())) << length << " at " << at;
        }
    }
    EXPECT_TRUE(layer::IsAscii("a\xFF", 1)) << "only `length` bytes count";
}

}  // namespace
