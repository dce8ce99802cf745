// FindFirstFileA, FindNextFileA and FindClose: the platform's wildcards, the
// find data, and the errors of a search.
#include <errno.h>

#include "fault_plan.h"
#include "layer_test_support.h"
#ifndef _WIN32
#include "platform/posix/layer.h"
#endif

namespace {

using layer_test::FindNames;
using layer_test::ScratchDir;
using Names = std::set<std::string>;

class FindFiles : public testing::Test {
protected:
    FindFiles()
    {
        for (const char* name : {"mfc30.dll", "MFCX.DLL", "MFC.DLLX", "XMFC.DLL", "readme"})
            dir_.Write(name, "12345");
        dir_.MakeSubdir("MFCSUB.DLL");
    }
    ScratchDir dir_;
};

TEST_F(FindFiles, WildcardsIgnoreLetterCase)
{
    struct Case {
        const char* pattern;
        Names names;
    } cases[] = {
        {"MFC*", {"mfc30.dll", "MFCX.DLL", "MFC.DLLX", "MFCSUB.DLL"}},
        {"mfc*.dll*", {"mfc30.dll", "MFCX.DLL", "MFCSUB.DLL", "MFC.DLLX"}},
        {"MFC?.DLL", {"MFCX.DLL"}},
        {"MFC??.DLL", {"mfc30.dll"}},
        {"*MFC*", {"mfc30.dll", "MFCX.DLL", "MFC.DLLX", "XMFC.DLL", "MFCSUB.DLL"}},
        {"*.DLLX", {"MFC.DLLX"}},
        {"Mfc30.Dll", {"mfc30.dll"}},
        {"readme", {"readme"}},
        {"*.*",
         {".", "..", "mfc30.dll", "MFCX.DLL", "MFC.DLLX", "XMFC.DLL", "readme", "MFCSUB.DLL"}},
        {"MFC*.DL", {"error 2"}},
        {"?MFC.DLL", {"XMFC.DLL"}},
        {"?mfc30.dll", {"error 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FindNames(dir_.Win(c.pattern)), c.names);
    }
}

// A three-letter extension in the pattern matches that extension only in the
// native layer, which keeps no 8.3 aliases. Wine matches "MFC.DLLX" too, as
// Windows does through that file's alias MFC~1.DLL.
TEST_F(FindFiles, ExtensionIsMatchedWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine matches MFC*.DLL to MFC.DLLX too, as Windows does through its 8.3 alias";
#endif
    EXPECT_EQ(FindNames(dir_.Win("MFC*.DLL")), (Names{"mfc30.dll", "MFCX.DLL", "MFCSUB.DLL"}));
    EXPECT_EQ(FindNames(dir_.Win("mfc*.dll")), (Names{"mfc30.dll", "MFCX.DLL", "MFCSUB.DLL"}));
}

// The errors of a search, as Wine gives them to the Windows build.
TEST_F(FindFiles, FailuresNameTheirCause)
{
    struct Case {
        std::string pattern;
        const char* error;
    } cases[] = {
        {dir_.Win("absent\\*.DLL"), "error 3"},  // ERROR_PATH_NOT_FOUND
        {dir_.Win("absent\\deeper\\*"), "error 3"},
        {dir_.Win("nothing*"), "error 2"},      // ERROR_FILE_NOT_FOUND
        {dir_.Win("MFCSUB.DLL\\"), "error 2"},  // a folder, no pattern
        {dir_.Win("readme\\*"), "error 123"},   // ERROR_INVALID_NAME: a file as folder
        {"", "error 3"},
        {dir_.Win(std::string(300, 'n') + "\\*"), "error 206"},  // ERROR_FILENAME_EXCED_RANGE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 60));
        EXPECT_EQ(FindNames(c.pattern), (Names{c.error}));
    }
}

#ifndef _WIN32
// A folder that cannot be listed (as an ordinary user meets a folder of
// mode 000; Wine then gives ERROR_ACCESS_DENIED): through the fault seam,
// as root lists every folder.
TEST_F(FindFiles, AFolderThatCannotBeListedIsAccessDenied)
{
    test_support::SeamGuard guard;
    std::string pattern = dir_.Win("*.DLL");
    for (unsigned lookup = 0; lookup < layer::kIndexAtLookup; ++lookup)
        FindNames(pattern);  // the folders above indexed: the search's own listing is next
    fault_seam::FailNth(fault_seam::kOpendir, 1, EACCES);
    EXPECT_EQ(FindNames(pattern), (Names{"error 5"}));
}
#endif

TEST_F(FindFiles, FindDataCarriesSizeAndAttributes)
{
    dir_.Write("big.bin", std::string(70000, 'b'));
    dir_.SetReadOnly("readme", true);
    struct Case {
        const char* name;
        DWORD size;
        DWORD set;    // attribute bits that must be there
        DWORD clear;  // and those that must not
    } cases[] = {
        {"big.bin", 70000, 0, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
        {"readme", 5, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_DIRECTORY},
        {"MFCSUB.DLL", 0, FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WIN32_FIND_DATAA data;
        memset(&data, 0x5A, sizeof(data));
        HANDLE search = FindFirstFileA(dir_.Win(c.name).c_str(), &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        EXPECT_STREQ(data.cFileName, c.name);
        EXPECT_EQ(data.nFileSizeLow, c.size);
        EXPECT_EQ(data.nFileSizeHigh, 0u);
        EXPECT_EQ(data.dwFileAttributes & c.set, c.set);
        EXPECT_EQ(data.dwFileAttributes & c.clear, 0u);
        EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);

        EXPECT_FALSE(FindNextFileA(search, &data));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
        EXPECT_FALSE(FindNextFileA(search, &data));  // and stays at the end
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(search));
    }
}

// Matches come in the order of their upper-cased UTF-16 names, as NTFS (and
// Wine) return them, whatever order they were made in: "_" after the
// capitals, then the letters of Windows-1252 by their code points, not by
// their bytes (the euro sign, 0x80, is U+20AC).
TEST(FindOrder, ByUpperCasedUtf16Names)
{
    ScratchDir dir;
    for (const char* name : {u8"MFCz.DLL", u8"MFC\u20ac.DLL", u8"MFCa.DLL", u8"MFC\u0160.DLL",
                             u8"MFC_.DLL", u8"MFC\u00e9.DLL", u8"MFCB.DLL"})
        std::ofstream(dir.Host() / std::filesystem::u8path(name)) << "x";
    std::vector<std::string> order;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(dir.Win("MFC*.DLL").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        order.push_back(data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    EXPECT_EQ(order, (std::vector<std::string>{"MFCa.DLL", "MFCB.DLL", "MFCz.DLL", "MFC_.DLL",
                                               "MFC\xe9.DLL", "MFC\x8a.DLL", "MFC\x80.DLL"}));
}

}  // namespace
