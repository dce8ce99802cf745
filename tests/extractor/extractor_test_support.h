// What the extractor tests share: the built libraries and the running test's
// own folder.
#ifndef LSTINST_TESTS_EXTRACTOR_SUPPORT_H
#define LSTINST_TESTS_EXTRACTOR_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "expand/extractor.h"
#include "scratch_dir.h"

using test_support::BoxLogAvailable;
using test_support::Bytes;
using test_support::HostFileExists;
using test_support::HostFolderNames;
using test_support::ReadHostFile;
using test_support::ScratchDir;
using test_support::SetTestEnvironment;
using test_support::TakeBoxLog;
using test_support::WriteHostFile;
using test_support::ZDrivePath;

// Host paths of the libraries this folder builds, and of ZADIVEVU.DLL.
inline std::string RecorderLibrary()
{
    return LSTINST_RECORDER_DLL;
}
inline std::string NoEntryLibrary()
{
    return LSTINST_NO_ENTRY_DLL;
}
inline std::string SampleExtractor()
{
    return LSTINST_ZADIVEVU_DLL;
}

inline std::string CurrentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// ZKExtractFile of the sample ZADIVEVU.DLL, loaded once from the build tree.
inline ZKEXTRACTFILE SampleEntryPoint()
{
    static ZKEXTRACTFILE entry = [] {
        HMODULE module = LoadLibraryA(ZDrivePath(SampleExtractor()).c_str());
        FARPROC proc = module ? GetProcAddress(module, EXTRACTOR_ENTRY_NAME) : nullptr;
        return (ZKEXTRACTFILE)(void (*)(void))proc;
    }();
    return entry;
}

#endif
