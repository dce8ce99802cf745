// The SZDD header: what a file's first bytes say, and the header the packer
// writes read back.
#include <gtest/gtest.h>

#include <string>

#include "winrules/szdd_header.h"

namespace {

TEST(ReadSzddHeader, SignatureThenWholeHeader)
{
    // The literal is split after \x33 because the hex escape would otherwise swallow the A and E.
    // The count is 8 signature bytes, mode, missing character, 4 length bytes and 5 of data: 19.
    const std::string whole(
        "SZDD\x88\xF0\x27\x33"
        "AE\x04\x03\x02\x01 data",
        19);
    struct Case {
        std::string bytes;
        bool signature, complete;
    };
    // The cuts sit on both sides of each limit: 7 and 8 bytes for the signature, 13 and 14 for the
    // whole header.
    const Case cases[] = {
        {"", false, false},
        {whole.substr(0, 7), false, false},  // not all of the signature
        {whole.substr(0, 8), true, false},
        {whole.substr(0, 13), true, false},
        {whole.substr(0, 14), true, true},
        {whole, true, true},
        {"SZDD\x88\xF0\x27\x34" + whole.substr(8), false, false},
        {"szdd" + whole.substr(4), false, false},
        {"KWAJ\x88\xF0\x27\xD1" + whole.substr(8), false, false},
    };
    for (const Case& c : cases) {
        SzddHeader header = ReadSzddHeader((const uint8_t*)c.bytes.data(), c.bytes.size());
        EXPECT_EQ(header.signature, c.signature) << c.bytes.size();
        EXPECT_EQ(header.complete, c.complete) << c.bytes.size();
        // A header cut short reports zeros in its fields, even at 13 bytes, where the mode byte
        // was there to read.
        EXPECT_EQ(header.mode, c.complete ? 'A' : 0) << c.bytes.size();
        EXPECT_EQ(header.missingChar, c.complete ? 'E' : 0) << c.bytes.size();
        EXPECT_EQ(header.length, c.complete ? 0x01020304u : 0u) << c.bytes.size();
    }
}

TEST(WriteSzddHeader, ReadsBackModeA)
{
    // 0x12345678 has four different bytes, so a writer and a reader that disagree on byte order
    // fail here.
    for (uint32_t length : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
        // Exactly the header's size, so completeness must not depend on data after it.
        uint8_t bytes[SZDD_HEADER_SIZE];
        WriteSzddHeader('X', length, bytes);
        SzddHeader header = ReadSzddHeader(bytes, sizeof(bytes));
        EXPECT_TRUE(header.complete);
        EXPECT_EQ(header.mode, SZDD_MODE_A);
        EXPECT_EQ(header.missingChar, 'X');
        EXPECT_EQ(header.length, length);
    }
}

}  // namespace
