// LoadLibraryA, GetProcAddress and LoadStringA.
#include "layer_test_support.h"

namespace {

using layer_test::ScratchDir;

typedef int (*ProbeAnswerProc)(void);
typedef DWORD (*ProbeAttributesProc)(LPCSTR);

template <typename Proc>
Proc Resolve(HMODULE module, const char* name)
{
    return (Proc)(void (*)(void))GetProcAddress(module, name);
}

class Modules : public testing::Test {
protected:
    Modules()
    {
        dir_.Write("PROBE.DLL", layer_test::ProbeLibraryImage());
        dir_.Write("TEXT.DLL", "this is no library");
    }
    ScratchDir dir_;
};

TEST_F(Modules, LibraryLoadsUnderAnySpellingAndGivesItsFunctions)
{
    HMODULE module = LoadLibraryA(dir_.Win("probe.dll").c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    auto answer = Resolve<ProbeAnswerProc>(module, "ProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // The library's own calls go through the same paths as the program's.
    auto attributes = Resolve<ProbeAttributesProc>(module, "ProbeAttributes");
    ASSERT_NE(attributes, nullptr);
    EXPECT_NE(attributes(dir_.Win("TEXT.DLL").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes(dir_.Win("absent").c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(GetProcAddress(module, "ProbeMissing"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Modules, WhatCannotBeLoadedGivesNull)
{
    struct Case {
        const char* name;
        DWORD error;
    } cases[] = {
        {"ABSENT.DLL", ERROR_MOD_NOT_FOUND},
        {"TEXT.DLL", ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibraryA(dir_.Win(c.name).c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(StringTable, TextIsCutToTheBuffer)
{
    const std::string text = "No LST file specified";  // id 12
    struct Case {
        UINT id;
        int size;
        std::string expected;
    } cases[] = {
        {12, MAX_PATH, text},
        {12, (int)text.size() + 1, text},
        {12, (int)text.size(), text.substr(0, text.size() - 1)},
        {12, 4, "No "},
        {12, 2, "N"},
        {999, MAX_PATH, ""},
    };
    HINSTANCE self = GetModuleHandleA(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", size " << c.size);
        CHAR buffer[MAX_PATH + 1];
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(LoadStringA(self, c.id, buffer, c.size), (int)c.expected.size());
        if (c.id != 999) {  // a missing string leaves the buffer as Windows pleases
            EXPECT_EQ(std::string(buffer, strnlen(buffer, sizeof(buffer))), c.expected);
        }
        EXPECT_EQ(buffer[c.size], '#');  // nothing written past the buffer
    }
}

}  // namespace
