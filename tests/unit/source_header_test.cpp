/*
 * Writes small source files and checks how their first bytes are classed and which expanded length
 * is read from them. The same files then go through the damage check with different expansion
 * results, so both functions must agree on what a good header is.
 */
#include <gtest/gtest.h>

#include <string>

#include "expand/expand_file.h"
#include "expand/source_header.h"
#include "scratch_dir.h"

namespace {

const std::string kSignature = "SZDD\x88\xF0\x27\x33";

TEST(SourceHeader, TellsPlainCompressedAndDamagedApart)
{
    test_support::ScratchDir dir;
    // The header takes 14 bytes: 8 of signature, 2 of mode and 4 of length, low byte first, so 19
    // 04 00 00 is 0x419. The explicit 4 keeps the zero bytes, at which a plain C string would end.
    const std::string whole = kSignature + "AL" + std::string("\x19\x04\x00\x00", 4) + "data";
    struct Case {
        const char* name;
        const char* stored;  // nullptr: no such file
        std::string bytes;
        int kind;
        DWORD length;  // what the length holds afterwards; it starts at 7
    } cases[] = {
        {"compressed", "A.DL_", whole, SOURCE_COMPRESSED, 0x419},
        {"header alone", "B.DL_", whole.substr(0, 14), SOURCE_COMPRESSED, 0x419},
        {"header cut short", "C.DL_", whole.substr(0, 13), SOURCE_DAMAGED, 7},
        {"signature alone", "D.DL_", kSignature, SOURCE_DAMAGED, 7},
        {"mode B", "E.DL_", kSignature + "BL" + whole.substr(10), SOURCE_DAMAGED, 7},
        {"signature cut short", "F.DL_", kSignature.substr(0, 7), SOURCE_NOT_COMPRESSED, 7},
        {"plain", "G.TXT", "plain text, long enough for a header", SOURCE_NOT_COMPRESSED, 7},
        {"empty", "H.TXT", "", SOURCE_NOT_COMPRESSED, 7},
        {"missing", nullptr, "", SOURCE_NOT_COMPRESSED, 7},
    };
    for (const Case& c : cases) {
        std::string path = dir.Win(c.stored ? c.stored : "MISSING.DL_");
        if (c.stored)
            dir.Write(c.stored, c.bytes);
        DWORD length = 7;
        EXPECT_EQ(ReadSourceHeader(path.c_str(), &length), c.kind) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        // A damaged source: its header damaged, or fewer bytes expanded
        // than it names (0x419 here); more pass.
        bool compressed = c.kind == SOURCE_COMPRESSED, damaged = c.kind == SOURCE_DAMAGED;
        EXPECT_EQ(IsDamagedSource(path.c_str(), 0x418), compressed || damaged) << c.name;
        EXPECT_EQ(IsDamagedSource(path.c_str(), 0x419), damaged) << c.name;
        // An error code is no byte count: though negative, it must not make an intact source count
        // as having expanded too short.
        EXPECT_EQ(IsDamagedSource(path.c_str(), LZERROR_READ), damaged) << c.name;
    }
}

}  // namespace
