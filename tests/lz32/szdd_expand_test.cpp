// The SZDD expander and packer on in-memory data: round trips, hand-made
// streams for the window's corner cases, damaged data, and the packed names.
#include <gtest/gtest.h>

#include "lz32_test_data.h"
#include "platform/posix/lz32_szdd.h"
#include "szdd_pack.h"

namespace {

struct Expanded {
    layer::SzddResult result;
    Bytes data;
    uint64_t written;
};

// Expands a whole SZDD file held in memory.
Expanded Expand(const Bytes& file, size_t chunk = SIZE_MAX, size_t capacity = SIZE_MAX)
{
    Expanded e{layer::SzddResult::ReadFailed, {}, 0};
    if (!ReadSzddHeader(file.data(), file.size()).complete) {
        ADD_FAILURE() << "no whole header";
        return e;
    }
    MemoryInput source = {file.data() + SZDD_HEADER_SIZE, file.size() - SZDD_HEADER_SIZE, chunk};
    MemoryOutput sink;
    sink.capacity = capacity;
    e.result = layer::ExpandSzddData(ReadMemory, &source, WriteMemory, &sink, &e.written);
    e.data = sink.data;
    return e;
}

// The same expansion with buffers fitted to the file and a writer thread.
Expanded ExpandThreaded(const Bytes& file, size_t capacity)
{
    Expanded e{layer::SzddResult::ReadFailed, {}, 0};
    SzddHeader header = ReadSzddHeader(file.data(), file.size());
    MemoryInput source = {file.data() + SZDD_HEADER_SIZE, file.size() - SZDD_HEADER_SIZE, SIZE_MAX};
    MemoryOutput sink;
    sink.capacity = capacity;
    layer::SzddExpandOptions options;
    options.outputHint = header.length;
    options.inputHint = file.size() - SZDD_HEADER_SIZE;
    options.writerThread = true;
    e.result = layer::ExpandSzddData(ReadMemory, &source, WriteMemory, &sink, &e.written, options);
    e.data = sink.data;
    return e;
}

Bytes Header(uint32_t length, uint8_t mode = 'A')
{
    Bytes h = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, mode, 0};
    for (int i = 0; i < 4; ++i)
        h.push_back((uint8_t)(length >> (8 * i)));
    return h;
}

// A match item's two bytes for window position `pos`, `length` 3..18.
void Match(Bytes& out, uint32_t pos, size_t length)
{
    out.push_back((uint8_t)(pos & 0xFF));
    out.push_back((uint8_t)(((pos >> 4) & 0xF0) | (length - 3)));
}

Bytes Repeated(const char* text, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), text, text + strlen(text));
    return out;
}

TEST(SzddRoundTrip, PackedDataExpandsToTheSameBytes)
{
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'x'}},
        {"text", TextLike(50000)},
        {"one repeated byte", Bytes(100000, 'z')},
        {"short period", Repeated("ab", 30000)},
        {"noise", Noise(70000, 1)},
        // More than one output block, so the window is carried across flushes.
        {"several blocks", TextLike(3 * 1024 * 1024 + 77)},
    };
    for (const Case& c : cases) {
        Bytes packed = SzddCompress(c.data.data(), c.data.size(), 'E');
        for (size_t chunk : {SIZE_MAX, (size_t)1, (size_t)7}) {
            if (chunk != SIZE_MAX && c.data.size() > 200000)
                continue;
            Expanded e = Expand(packed, chunk);
            EXPECT_EQ(e.result, layer::SzddResult::Ok) << c.name << " chunk " << chunk;
            EXPECT_TRUE(e.data == c.data) << c.name << " chunk " << chunk;
        }
    }
}

TEST(SzddRoundTrip, PackerReallyCompresses)
{
    Bytes text = TextLike(100000);
    EXPECT_LT(SzddCompress(text.data(), text.size(), 0).size(), text.size() / 3);
}

TEST(SzddWindow, MatchesReadTheInitialSpacesAndTheFullWindow)
{
    // A match into the window before any output reads the spaces it starts with.
    Bytes blanks = Header(5);
    blanks.push_back(0x00);
    Match(blanks, 0x000, 5);
    EXPECT_TRUE(Expand(blanks).data == Bytes(5, ' '));

    // Overlapping match: one literal then 18 copies of it.
    Bytes run = Header(19);
    run.push_back(0x01);
    run.push_back('q');
    Match(run, 0xFF0, 18);
    EXPECT_TRUE(Expand(run).data == Bytes(19, 'q'));

    // 4096 literals, then a match at the current window position, which is a
    // distance of the whole window: it repeats the first bytes.
    Bytes full = Header(4096 + 3);
    Bytes expected;
    for (int group = 0; group < 512; ++group) {
        full.push_back(0xFF);
        for (int i = 0; i < 8; ++i) {
            uint8_t b = (uint8_t)('a' + (group * 8 + i) % 26);
            full.push_back(b);
            expected.push_back(b);
        }
    }
    full.push_back(0x00);
    Match(full, 0xFF0, 3);
    expected.insert(expected.end(), {'a', 'b', 'c'});
    EXPECT_TRUE(Expand(full).data == expected);
}

// Streams of random items, every length 3..18 and every distance 1..4096,
// long enough for the unchecked path; the expected bytes follow from the
// format's rule: a match copies byte by byte from `distance` back, and
// bytes before the start are spaces.
TEST(SzddWindow, RandomItemsOfEveryLengthAndDistance)
{
    uint32_t seed = 5;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    Bytes expected;
    Bytes stream;
    while (expected.size() < 400000) {
        size_t flagAt = stream.size();
        stream.push_back(0);
        for (int item = 0; item < 8; ++item) {
            if (next() % 3 == 0) {
                stream[flagAt] |= (uint8_t)(1u << item);
                uint8_t b = (uint8_t)(next() >> 24);
                stream.push_back(b);
                expected.push_back(b);
                continue;
            }
            uint32_t r = next();
            size_t distance = r % 4 == 0 ? 1 + (r >> 8) % 4096 : 1 + (r >> 8) % 24;
            size_t count = 3 + (next() >> 8) % 16;
            uint32_t here = (uint32_t)(expected.size() + 0xFF0) & 0xFFF;
            Match(stream, (here - (uint32_t)distance) & 0xFFF, count);
            for (size_t i = 0; i < count; ++i) {
                size_t at = expected.size();
                expected.push_back(at >= distance ? expected[at - distance] : ' ');
            }
        }
    }
    Bytes file = Header((uint32_t)expected.size());
    file.insert(file.end(), stream.begin(), stream.end());
    for (size_t chunk : {SIZE_MAX, (size_t)13}) {
        Expanded e = Expand(file, chunk);
        EXPECT_EQ(e.result, layer::SzddResult::Ok) << chunk;
        EXPECT_TRUE(e.data == expected) << chunk;
    }
}

// Items added one by one, with the bytes the format's rule gives for them:
// a match copies byte by byte from `distance` back, and bytes before the
// start are spaces.
struct ItemStream {
    Bytes stream;
    Bytes expected;

    void Literal(uint8_t b)
    {
        size_t flags = Next();
        stream[flags] |= (uint8_t)(1u << (item_ - 1));
        stream.push_back(b);
        expected.push_back(b);
    }
    void Copy(size_t distance, size_t count)
    {
        Next();
        uint32_t here = (uint32_t)(expected.size() + 0xFF0) & 0xFFF;
        Match(stream, (here - (uint32_t)distance) & 0xFFF, count);
        for (size_t i = 0; i < count; ++i) {
            size_t at = expected.size();
            expected.push_back(at >= distance ? expected[at - distance] : ' ');
        }
    }
    Bytes File() const
    {
        Bytes file = Header((uint32_t)expected.size());
        file.insert(file.end(), stream.begin(), stream.end());
        return file;
    }

private:
    // Starts a group when the last is full; the place of the group's flags.
    size_t Next()
    {
        if (item_ == 8) {
            flags_ = stream.size();
            stream.push_back(0);
            item_ = 0;
        }
        ++item_;
        return flags_;
    }
    size_t flags_ = 0;
    int item_ = 8;  // items in the current group
};

// Every count with the distances of 1 to 8 (the short copies repeat the
// bytes just written), the match at each place in its group, over bytes that
// differ; once from the start (the first matches reading the spaces before
// it), once across the first block's end (the window carried over).
TEST(SzddWindow, ShortDistancesWithEveryCount)
{
    for (size_t before : {(size_t)0, ((size_t)1 << 20) - 1000}) {
        ItemStream items;
        for (size_t i = 0; i < before; ++i)
            items.Literal((uint8_t)(i * 7 + i / 251));
        int place = 0;
        for (size_t distance = 1; distance <= 8; ++distance) {
            for (size_t count = 3; count <= 18; ++count) {
                for (int i = 0; i < place; ++i)
                    items.Literal((uint8_t)(items.expected.size() * 13 + 5));
                items.Copy(distance, count);
                place = (place + 1) % 8;
            }
        }
        for (int i = 0; i < 40; ++i)  // enough after them for the unchecked path
            items.Literal((uint8_t)i);
        Bytes file = items.File();
        for (size_t chunk : {SIZE_MAX, (size_t)13}) {
            Expanded e = Expand(file, chunk);
            EXPECT_EQ(e.result, layer::SzddResult::Ok) << before << " " << chunk;
            EXPECT_TRUE(e.data == items.expected) << before << " " << chunk;
        }
    }
}

// LZ32 decodes until the data ends: the header's length, above, below or
// equal to the data's, changes nothing.
TEST(SzddLength, DataDecidesNotTheHeaderLength)
{
    Bytes text = TextLike(10000);
    Bytes packed = SzddCompress(text.data(), text.size(), 0);
    for (uint32_t length : {(uint32_t)text.size(), 100u, 0u, 0x7F000000u}) {
        Bytes file = packed;
        for (int i = 0; i < 4; ++i)
            file[10 + i] = (uint8_t)(length >> (8 * i));
        Expanded e = Expand(file);
        EXPECT_EQ(e.result, layer::SzddResult::Ok) << length;
        EXPECT_TRUE(e.data == text) << length;
        EXPECT_EQ(e.written, text.size()) << length;
    }
}

TEST(SzddDamage, TruncatedDataGivesThePrefix)
{
    Bytes text = TextLike(20000);
    Bytes packed = SzddCompress(text.data(), text.size(), 0);
    for (size_t cut = SZDD_HEADER_SIZE; cut < packed.size(); cut += 97) {
        Bytes damaged(packed.begin(), packed.begin() + cut);
        Expanded e = Expand(damaged);
        ASSERT_EQ(e.result, layer::SzddResult::Ok) << cut;
        ASSERT_LT(e.data.size(), text.size());
        ASSERT_TRUE(std::equal(e.data.begin(), e.data.end(), text.begin())) << cut;
    }
}

// Where the data ends inside a group, the items before the end are written
// and an item cut off is dropped (as Wine's LZ32 does with the same bytes).
TEST(SzddDamage, ItemCutOffAtTheEndIsDropped)
{
    Bytes whole = Header(0);
    whole.push_back(0x05);  // literal, match, literal, then matches
    whole.push_back('q');
    Match(whole, 0xFF0, 4);
    whole.push_back('r');
    Match(whole, 0xFF0, 3);
    struct Case {
        size_t dataBytes;  // of the 7 after the header
        Bytes expected;
    } cases[] = {
        {0, {}},
        {1, {}},
        {2, {'q'}},
        {3, {'q'}},  // half a match
        {4, {'q', 'q', 'q', 'q', 'q'}},
        {5, {'q', 'q', 'q', 'q', 'q', 'r'}},
        {6, {'q', 'q', 'q', 'q', 'q', 'r'}},
        {7, {'q', 'q', 'q', 'q', 'q', 'r', 'q', 'q', 'q'}},
    };
    for (const Case& c : cases) {
        Bytes file(whole.begin(), whole.begin() + SZDD_HEADER_SIZE + c.dataBytes);
        Expanded e = Expand(file);
        EXPECT_EQ(e.result, layer::SzddResult::Ok) << c.dataBytes;
        EXPECT_TRUE(e.data == c.expected) << c.dataBytes;
    }
}

TEST(SzddDamage, FailedWriteIsReported)
{
    Bytes text = TextLike(3 * 1024 * 1024);
    Bytes packed = SzddCompress(text.data(), text.size(), 0);
    Expanded e = Expand(packed, SIZE_MAX, 1024 * 1024 + 1);
    EXPECT_EQ(e.result, layer::SzddResult::WriteFailed);
}

// Random damage: any byte of the data and the length may be wrong. No item
// gives more than 18 bytes for its 2, and nothing may crash (the sanitizer
// build checks the reads).
TEST(SzddDamage, RandomCorruptionIsSafe)
{
    Bytes text = TextLike(30000);
    Bytes packed = SzddCompress(text.data(), text.size(), 0);
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = packed;
        int flips = 1 + (int)(next() % 20);
        for (int i = 0; i < flips; ++i)
            damaged[SZDD_HEADER_SIZE + next() % (damaged.size() - SZDD_HEADER_SIZE)] =
                (uint8_t)next();
        if (round % 3 == 0)
            damaged.resize(SZDD_HEADER_SIZE + next() % (damaged.size() - SZDD_HEADER_SIZE));
        if (round % 5 == 0)
            damaged[10 + next() % 4] = (uint8_t)next();
        ASSERT_TRUE(ReadSzddHeader(damaged.data(), damaged.size()).complete);
        Expanded e = Expand(damaged);
        ASSERT_LE(e.data.size(), 9 * (damaged.size() - SZDD_HEADER_SIZE));
        ASSERT_EQ(e.written, e.data.size());
    }
}

TEST(SzddHeaderTest, SignatureAndFields)
{
    Bytes h = Header(0x01020304, 'B');
    h[9] = 'E';
    SzddHeader header = ReadSzddHeader(h.data(), h.size());
    ASSERT_TRUE(header.signature && header.complete);
    EXPECT_EQ(header.mode, 'B');
    EXPECT_EQ(header.missingChar, 'E');
    EXPECT_EQ(header.length, 0x01020304u);
    header = ReadSzddHeader(h.data(), 13);
    EXPECT_TRUE(header.signature);
    EXPECT_FALSE(header.complete);
    EXPECT_EQ(header.length, 0u);
    EXPECT_TRUE(ReadSzddHeader(h.data(), SZDD_SIGNATURE_SIZE).signature);
    EXPECT_FALSE(ReadSzddHeader(h.data(), SZDD_SIGNATURE_SIZE - 1).signature);
    h[3] = 'Q';
    EXPECT_FALSE(ReadSzddHeader(h.data(), h.size()).signature);
    EXPECT_FALSE(ReadSzddHeader(h.data(), h.size()).complete);
}

TEST(SzddNames, PackedNameAndMissingCharacter)
{
    struct Case {
        const char* name;
        const char* packed;
        uint8_t missing;
    } cases[] = {
        {"SETUP.EXE", "SETUP.EX_", 'E'}, {"README.TXT", "README.TX_", 'T'},
        {"MFC30.DLL", "MFC30.DL_", 'L'}, {"A.B", "A.B_", 0},
        {"DATA.CF", "DATA.CF_", 0},      {"MAKEFILE", "MAKEFILE._", 0},
        {"PAGE.HTML", "PAGE.HTM_", 'L'}, {"LIB.V1.DLL", "LIB.V1.DL_", 'L'},
    };
    for (const Case& c : cases) {
        uint8_t missing = 0xFF;
        EXPECT_EQ(SzddPackedName(c.name, &missing), c.packed) << c.name;
        EXPECT_EQ(missing, c.missing) << c.name;
    }
    Bytes packed = SzddCompress(nullptr, 0, 'E');
    EXPECT_EQ(packed[8], 'A');
    EXPECT_EQ(packed[9], 'E');
}

}  // namespace

namespace {

// A writer thread and buffers fitted to the header change nothing: the same
// bytes, count and result, a write that fails (the sink full) included, for
// outputs of one block and of several, the failing write the second or the
// third, with blocks still queued behind it; and for a header that names too
// little, the same output (where a write fails, its smaller blocks may have
// put more of it in before the failure).
TEST(SzddThreaded, SameOutputAsOneThread)
{
    Bytes text = TextLike(3500000);
    Bytes noise = Noise(2200000, 9);
    Bytes wrongLength = SzddCompress(text.data(), text.size(), 'L');
    wrongLength[10] = 5;  // names 5 bytes
    wrongLength[11] = wrongLength[12] = wrongLength[13] = 0;
    struct Case {
        const char* name;
        Bytes file;
        bool lengthRight;
    } cases[] = {
        {"text", SzddCompress(text.data(), text.size(), 'L'), true},
        {"noise", SzddCompress(noise.data(), noise.size(), 'L'), true},
        {"small", SzddCompress(text.data(), 3000, 'L'), true},
        {"length too small", wrongLength, false},
    };
    for (const Case& c : cases) {
        for (size_t capacity : {SIZE_MAX, (size_t)1500000, (size_t)3000000, (size_t)100}) {
            if (!c.lengthRight && capacity != SIZE_MAX)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", sink of " + std::to_string(capacity));
            Expanded one = Expand(c.file, SIZE_MAX, capacity);
            Expanded two = ExpandThreaded(c.file, capacity);
            EXPECT_EQ(one.result, two.result);
            EXPECT_EQ(one.written, two.written);
            EXPECT_TRUE(one.data == two.data);
        }
    }
}

}  // namespace
