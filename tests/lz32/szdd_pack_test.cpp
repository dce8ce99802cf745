// The SZDD packer as a stream: its output whatever the reader's piece sizes,
// the items it writes against what every reader accepts, and failures of
// the reader and the writer.
#include <gtest/gtest.h>

#include "lz32_test_data.h"
#include "szdd_pack.h"

namespace {

SzddPackResult Pack(const Bytes& data, size_t piece, MemoryOutput* out, uint64_t* length,
                    size_t failAfter = SIZE_MAX)
{
    MemoryInput in = {data.data(), data.size(), piece, failAfter};
    return SzddPackData(ReadMemory, &in, WriteMemory, out, length);
}

Bytes Repeated(const char* text, size_t size)
{
    Bytes out;
    while (out.size() < size)
        out.push_back((uint8_t)text[out.size() % strlen(text)]);
    return out;
}

// Mixed content past several blocks: text, noise, runs.
Bytes Mixed()
{
    Bytes data = TextLike(200000);
    Bytes noise = Noise(50000, 3);
    data.insert(data.end(), noise.begin(), noise.end());
    data.insert(data.end(), 70000, 0);
    Bytes text = TextLike(30000);
    data.insert(data.end(), text.begin(), text.end());
    return data;
}

TEST(SzddPackStream, OutputDoesNotDependOnHowTheInputIsRead)
{
    Bytes data = Mixed();
    Bytes whole = SzddCompress(data.data(), data.size(), 0);
    Bytes expected(whole.begin() + SZDD_HEADER_SIZE, whole.end());
    for (size_t piece : {(size_t)1, (size_t)7, (size_t)4093, (size_t)65541, SIZE_MAX}) {
        MemoryOutput out;
        uint64_t length = 0;
        ASSERT_EQ(Pack(data, piece, &out, &length), SzddPackResult::Ok) << piece;
        EXPECT_EQ(length, data.size()) << piece;
        EXPECT_TRUE(out.data == expected) << piece;
    }
}

// Walks the items as an expander would and checks what readers differ on:
// matches of at most 16 bytes (7-Zip refuses 17 and 18), reaching back at
// most 4080 bytes (the window less the longest match) and never before the
// first byte, into the spaces that only some readers start the window with.
// Returns the expanded bytes.
Bytes ExpandChecked(const Bytes& packed, size_t length, const std::string& name)
{
    Bytes out;
    size_t i = 0;
    while (out.size() < length && i < packed.size()) {
        uint8_t flags = packed[i++];
        for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
            if (flags & (1u << bit)) {
                out.push_back(packed.at(i++));
                continue;
            }
            uint32_t window = packed.at(i) | (packed.at(i + 1) & 0xF0) << 4;
            size_t count = (packed.at(i + 1) & 0x0F) + 3;
            i += 2;
            size_t distance = (out.size() + 0xFF0 - window) & 0xFFF;
            if (distance == 0)
                distance = 4096;
            EXPECT_LE(count, 16u) << name << " at " << out.size();
            EXPECT_LE(distance, 4080u) << name << " at " << out.size();
            if (distance > out.size()) {
                ADD_FAILURE() << name << ": a match before the first byte at " << out.size();
                return out;
            }
            for (size_t n = 0; n < count; ++n)
                out.push_back(out[out.size() - distance]);
        }
    }
    EXPECT_EQ(i, packed.size()) << name << ": bytes after the last item";
    return out;
}

TEST(SzddPackStream, ItemsStayWithinWhatEveryReaderAccepts)
{
    // Sizes around the first block's end (the window and one block of
    // positions) and the buffer's, with matches across them.
    const size_t firstBlock = 4096 + 65536;
    struct Case {
        std::string name;
        Bytes data;
    } cases[] = {
        {"leading blanks", Repeated(" ", 300)},
        {"blanks then text",
         [] {
             Bytes b(5000, ' ');
             Bytes t = TextLike(20000);
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }()},
        {"one repeated byte", Bytes(200000, 'z')},
        {"period of two", Repeated("ab", 100000)},
        {"period of 4090",
         [] {
             Bytes unit = Noise(4090, 9);
             Bytes b;
             for (int i = 0; i < 20; ++i)
                 b.insert(b.end(), unit.begin(), unit.end());
             return b;
         }()},
        {"mixed", Mixed()},
        {"block end - 1", Repeated("0123456789abcdefghij", firstBlock - 1)},
        {"block end", Repeated("0123456789abcdefghij", firstBlock)},
        {"block end + 1", Repeated("0123456789abcdefghij", firstBlock + 1)},
        {"buffer end", Repeated("0123456789abcdefghij", firstBlock + 16)},
        {"buffer end + 1", Repeated("0123456789abcdefghij", firstBlock + 17)},
    };
    for (const Case& c : cases) {
        MemoryOutput out;
        uint64_t length = 0;
        ASSERT_EQ(Pack(c.data, SIZE_MAX, &out, &length), SzddPackResult::Ok) << c.name;
        EXPECT_EQ(length, c.data.size()) << c.name;
        EXPECT_TRUE(ExpandChecked(out.data, c.data.size(), c.name) == c.data) << c.name;
    }
}

TEST(SzddPackStream, FailuresAreReported)
{
    Bytes data = Mixed();
    uint64_t length = 0;

    // A read error part way: the count of bytes read before it.
    MemoryOutput out;
    EXPECT_EQ(Pack(data, 10000, &out, &length, 100000), SzddPackResult::ReadFailed);
    EXPECT_EQ(length, 100000u);

    // A failed write in the middle, and at the last flush of a small input.
    MemoryOutput first;
    first.writesLeft = 1;
    EXPECT_EQ(Pack(data, SIZE_MAX, &first, &length), SzddPackResult::WriteFailed);
    Bytes small = TextLike(100);
    MemoryOutput last;
    last.writesLeft = 0;
    EXPECT_EQ(Pack(small, SIZE_MAX, &last, &length), SzddPackResult::WriteFailed);

    // Empty input: no data at all, and success.
    Bytes empty;
    MemoryOutput none;
    EXPECT_EQ(Pack(empty, SIZE_MAX, &none, &length), SzddPackResult::Ok);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(none.data.empty());
}

}  // namespace
