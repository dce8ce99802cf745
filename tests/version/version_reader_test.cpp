// The layer's version reader on damaged and hostile files: each gives "no
// version record" (or, where the damage is harmless, the record), never a
// crash, a hang or a read past the file or the caller's block.
#include <stdint.h>
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "sysdll/version_rule.h"
#include "version_dlls.h"

namespace {

using test_support::Bytes;
using test_support::ScratchDir;
namespace L = mkpe::layout;

// The layout's offsets for the directories, the data entry and the version block count from the
// start of the resource section; adding this turns them into file offsets.
const uint32_t kRsrc = L::kSectionFileOffset;

// Writes the low byte first, as the image format stores numbers. The at() calls throw on an offset
// outside the image, so a wrong offset in a test cannot write past the buffer.
void Put16(Bytes& b, size_t at, uint32_t v)
{
    b.at(at) = (uint8_t)v;
    b.at(at + 1) = (uint8_t)(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

Bytes Dll(bool pe32plus)
{
    mkpe::DllOptions options = version_dlls::OptionsFor("3.1.0.5");
    options.pe32plus = pe32plus;
    return mkpe::BuildDll(options);
}

// File version MS of the file, or -1 when it has no record.
int64_t ReadVersion(const ScratchDir& dir, const Bytes& image)
{
    // The same file is written anew for each image, so a call sees just the bytes it was given.
    dir.Write("T.DLL", std::string(image.begin(), image.end()));
    DWORD out = 0;
    // The wider signed result keeps -1 apart from every DWORD, 0xFFFFFFFF included.
    return GetFixedVersionField(dir.Win("T.DLL").c_str(), VERSION_FILE_MS, &out) ? (int64_t)out
                                                                                 : -1;
}

// The directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one. Each takes
// 8 bytes, an address and then a size, and the resource directory has index 2, so the result is
// 112 or 128 bytes past the header's start.
uint32_t DataDirectory(bool pe32plus)
{
    return L::kOptionalHeader + (pe32plus ? 112 : 96) + 2 * 8;
}

// One change to an intact image and whether the version must still be readable after it. The flag
// passed to the change picks the offsets that differ between PE32 and PE32+.
struct Damage {
    const char* what;
    std::function<void(Bytes&, bool pe32plus)> apply;
    bool recordSurvives;
};

// Going down the list, the damage moves from the file headers through the section table and the
// resource tree to the version block. In a resource directory the first entry follows a 16-byte
// header, so its id is at +16 and its offset at +20; the data entry holds an address at +0 and a
// size at +4. Oversized lengths may leave the record readable, since the bytes really there still
// hold it.
const Damage kDamages[] = {
    {"intact", [](Bytes&, bool) {}, true},
    {"no MZ", [](Bytes& b, bool) { b[0] = 'X'; }, false},
    {"PE header past the end", [](Bytes& b, bool) { Put32(b, 0x3C, 0xFFFFFFF0); }, false},
    {"PE header at the file's last bytes",
     [](Bytes& b, bool) { Put32(b, 0x3C, (uint32_t)b.size() - 8); }, false},
    {"bad PE signature", [](Bytes& b, bool) { b[L::kPeHeader + 2] = 1; }, false},
    {"unknown optional header magic", [](Bytes& b, bool) { Put16(b, L::kOptionalHeader, 0x107); },
     false},
    {"optional header too short", [](Bytes& b, bool) { Put16(b, L::kPeHeader + 20, 0x60); }, false},
    {"optional header runs past the end",
     [](Bytes& b, bool) { Put16(b, L::kPeHeader + 20, 0xFFFF); }, false},
    {"only two data directories",
     [](Bytes& b, bool wide) { Put32(b, L::kOptionalHeader + (wide ? 108 : 92), 2); }, false},
    {"no sections", [](Bytes& b, bool) { Put16(b, L::kPeHeader + 6, 0); }, false},
    {"65535 sections", [](Bytes& b, bool) { Put16(b, L::kPeHeader + 6, 0xFFFF); }, false},
    {"section data past the end",
     [](Bytes& b, bool wide) { Put32(b, L::SectionTable(wide) + 20, 0xFFFFFE00); }, false},
    {"section raw size cut to the tree",
     [](Bytes& b, bool wide) { Put32(b, L::SectionTable(wide) + 16, L::kVersionInfo); }, false},
    {"huge section raw size",
     [](Bytes& b, bool wide) { Put32(b, L::SectionTable(wide) + 16, 0xFFFFFFFF); }, true},
    {"resource directory outside every section",
     [](Bytes& b, bool wide) { Put32(b, DataDirectory(wide), 0x7FFF0000); }, false},
    {"no resource directory", [](Bytes& b, bool wide) { Put32(b, DataDirectory(wide), 0); }, false},
    {"huge resource directory size",
     [](Bytes& b, bool wide) { Put32(b, DataDirectory(wide) + 4, 0xFFFFFFFF); }, true},
    {"65535 type entries", [](Bytes& b, bool) { Put16(b, kRsrc + L::kTypeDirectory + 14, 0xFFFF); },
     false},
    {"type entry is not a subdirectory",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kTypeDirectory + 20, L::kDataEntry); }, false},
    {"type 16 missing", [](Bytes& b, bool) { Put32(b, kRsrc + L::kTypeDirectory + 16, 6); }, false},
    {"name 1 missing", [](Bytes& b, bool) { Put32(b, kRsrc + L::kNameDirectory + 16, 2); }, false},
    {"name directory points back at the root",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kTypeDirectory + 20, 0x80000000u); }, false},
    {"name entry points at its own directory",
     [](Bytes& b, bool) {
         // The top bit marks a subdirectory, so this entry leads back to the directory it stands
         // in; a reader that followed entries without a limit on depth would never end.
         Put32(b, kRsrc + L::kNameDirectory + 20, 0x80000000u | L::kNameDirectory);
     },
     false},
    {"language entry points back at the root",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kLanguageDirectory + 20, 0x80000000u); }, false},
    {"subdirectory offset past the tree",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kTypeDirectory + 20, 0xFFFFFFFF); }, false},
    {"data entry past the tree",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kLanguageDirectory + 20, 0x7FFFFFF0); }, false},
    {"data outside every section",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kDataEntry, 0xFFFFFFF0); }, false},
    {"huge data size", [](Bytes& b, bool) { Put32(b, kRsrc + L::kDataEntry + 4, 0xFFFFFFFF); },
     false},
    {"data size zero", [](Bytes& b, bool) { Put32(b, kRsrc + L::kDataEntry + 4, 0); }, false},
    {"data size below the root header",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kDataEntry + 4, 4); }, false},
    {"data size cuts the fixed record",
     [](Bytes& b, bool) { Put32(b, kRsrc + L::kDataEntry + 4, 60); }, false},
    // The value is found by the block's layout, as Wine's version library
    // finds it: the key's letters and the record's signature are not read.
    {"wrong key", [](Bytes& b, bool) { b[kRsrc + L::kVersionInfo + 6 + 2 * 14] = 'X'; }, true},
    {"wrong signature", [](Bytes& b, bool) { b[kRsrc + L::kFixedInfo] ^= 1; }, true},
    {"signature zero", [](Bytes& b, bool) { Put32(b, kRsrc + L::kFixedInfo, 0); }, true},
    {"no fixed record", [](Bytes& b, bool) { Put16(b, kRsrc + L::kVersionInfo + 2, 0); }, false},
    {"fixed record longer than the block",
     [](Bytes& b, bool) { Put16(b, kRsrc + L::kVersionInfo + 2, 0xFFFF); }, true},
    {"root length below its header", [](Bytes& b, bool) { Put16(b, kRsrc + L::kVersionInfo, 20); },
     false},
    // The root's length cannot take the reader past the resource it copied.
    {"root length past the resource",
     [](Bytes& b, bool) { Put16(b, kRsrc + L::kVersionInfo, 0xFFFF); }, true},
};

TEST(VersionReader, DamagedImagesGiveNoRecordOrTheRecord)
{
    ScratchDir dir;
    for (bool pe32plus : {false, true})
        for (const Damage& damage : kDamages) {
            // A new image for each case keeps one damage from adding to the next.
            Bytes image = Dll(pe32plus);
            damage.apply(image, pe32plus);
            // The upper half of the expected value is the major version and the lower half the
            // minor one, so 3.1 is 0x00030001.
            EXPECT_EQ(damage.recordSurvives ? 0x00030001 : -1, ReadVersion(dir, image))
                << damage.what << (pe32plus ? " (PE32+)" : " (PE32)");
        }
}

TEST(VersionReader, EveryTruncationBeforeTheRecordsEndGivesNoRecord)
{
    ScratchDir dir;
    const Bytes whole = Dll(false);
    // The fixed record is 13 DWORDs, 52 bytes, so this is the first length at which the file holds
    // all of it. The loop stops one byte short of that.
    const size_t recordEnd = kRsrc + L::kFixedInfo + sizeof(VS_FIXEDFILEINFO);
    for (size_t length = 0; length < recordEnd; length++)
        ASSERT_EQ(-1, ReadVersion(dir, Bytes(whole.begin(), whole.begin() + length))) << length;
}

// Bytes flipped at random in the headers, the tree and the record: whatever
// the reader makes of them, it must come back (the sanitizer build watches
// every read).
TEST(VersionReader, RandomlyDamagedImagesAreSurvived)
{
    ScratchDir dir;
    // A fixed seed repeats the same damage on every run, so a failure can be reproduced. The
    // sequence goes on from PE32 into PE32+ without starting again.
    uint32_t seed = 12345;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (bool pe32plus : {false, true}) {
        const Bytes whole = Dll(pe32plus);
        // Damage stays within the bytes up to the record's end, since changes behind it would
        // seldom affect the search for the version.
        const size_t span = kRsrc + L::kFixedInfo + sizeof(VS_FIXEDFILEINFO);
        for (int round = 0; round < 1500; round++) {
            Bytes image = whole;
            for (uint32_t flips = 1 + next() % 4; flips > 0; flips--)
                image[next() % span] = (uint8_t)next();
            // The result is dropped because a damaged image may or may not keep its record.
            ReadVersion(dir, image);
        }
    }
}

TEST(VersionReader, ShortCallerBlockIsNeitherOverrunNorTakenForARecord)
{
    ScratchDir dir;
    const Bytes image = Dll(false);
    dir.Write("T.DLL", std::string(image.begin(), image.end()));
    const std::string path = dir.Win("T.DLL");
    // Starts nonzero so that the check below shows the call setting it to 0.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    EXPECT_EQ(0u, handle);
    // Makes sure that each length tried below really is shorter than the resource.
    ASSERT_GT(size, 100u);

    // The record starts at byte 40 and takes 52, so a block needs 92 bytes to hold it. 91 is one
    // short, 60 ends inside the record and 6 leaves just the three 16-bit fields at the front.
    for (DWORD length : {6u, 60u, 91u}) {
        Bytes block(length);  // exactly as long as told, so a sanitizer sees any overrun
        // A short block is no failure here: the copy succeeds, and it is the query that must
        // notice the missing bytes.
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, length, block.data())) << length;
        LPVOID info = nullptr;
        UINT infoLength = 1;
        EXPECT_FALSE(VerQueryValueA(block.data(), "\\", &info, &infoLength)) << length;
        EXPECT_EQ(0u, infoLength);
    }
}

TEST(VersionReader, OnlyTheRootBlockIsAnswered)
{
    // The block is built in memory and queried directly, so no file or image parsing takes part.
    const Bytes info = mkpe::BuildVersionInfo(version_dlls::OptionsFor("3.1.0.5").fileVersion,
                                              version_dlls::OptionsFor("3.1.0.5").fileVersion);
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    // Three 16-bit fields take 6 bytes and the key VS_VERSION_INFO with its closing zero 32; 38 is
    // then rounded up to a multiple of 4, which gives 40. The answer points into the caller's
    // block, so it is valid no longer than the block.
    EXPECT_EQ(info.data() + 40, (const uint8_t*)value);
    EXPECT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    EXPECT_FALSE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
}

TEST(VersionReader, FilesThatAreNoImagesGiveNoRecord)
{
    ScratchDir dir;
    dir.Write("EMPTY.DLL", "");
    dir.MakeSubdir("FOLDER.DLL");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // reader that opened it like a plain file would hang the test.
    ASSERT_EQ(0, mkfifo(dir.Host("PIPE.DLL").c_str(), 0644));
    for (const char* name : {"EMPTY.DLL", "FOLDER.DLL", "PIPE.DLL", "GONE.DLL"}) {
        DWORD handle = 1;
        EXPECT_EQ(0u, GetFileVersionInfoSizeA(dir.Win(name).c_str(), &handle)) << name;
    }
}

}  // namespace
