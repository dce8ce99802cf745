// LZOpenFileA opens through OpenFile, whose record holds a path of at most
// 127 characters: the same limit on both builds.
#include "layer_test_support.h"

namespace {

using layer_test::ScratchDir;

const WORD kTargetStyle = OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE;  // as the tool opens

// OpenFile's record holds 127 characters and a NUL: a longer name is
// refused with ERROR_INVALID_DATA, whether it is read, created or prompted
// for, and nothing is created.
TEST(Lz32Open, NameOfMoreThan127CharactersIsRefused)
{
    ScratchDir dir;
    const std::string folder = dir.Win() + "\\";
    for (size_t length : {size_t(127), size_t(128), size_t(131)}) {
        // A file name that makes the whole path `length` characters long.
        const std::string name = std::string(length - folder.size() - 4, 'N') + ".TXT";
        const std::string path = dir.Win(name);
        ASSERT_EQ(path.size(), length);
        const bool fits = length < OFS_MAXPATHNAME;
        for (WORD style : {kTargetStyle, (WORD)OF_READ, (WORD)OF_PROMPT}) {
            std::string pathCopy = path;
            OFSTRUCT record;
            memset(&record, 0xA5, sizeof(record));
            INT h = LZOpenFileA(&pathCopy[0], &record, style);
            EXPECT_EQ(h >= 0, fits) << length << " style " << style;
            if (h >= 0)
                LZClose(h);
            else
                EXPECT_EQ(record.nErrCode, ERROR_INVALID_DATA) << length << " style " << style;
        }
        EXPECT_EQ(dir.Exists(name), fits) << length;
    }
}

}  // namespace
