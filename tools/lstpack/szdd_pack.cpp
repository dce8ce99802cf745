// SZDD packing: LZSS over a 4 KiB window, matches of 3 to 16 bytes. The
// format can say 18, but COMPRESS never writes more than 16 and 7-Zip refuses
// 17 and 18. Positions are written as the window offsets the expander reads
// (the window starts at 0xFF0). Matches reach back at most the window less
// the longest match, 4,080 bytes, so that no expander's ring ever reads a
// byte the same match writes, whatever order it copies in (mscompress
// reaches 4,079), and never into the spaces the window starts with.
//
// The input streams through a buffer of the window behind one block of
// positions. Two hash chains give the longest match at each position; each
// block is parsed into its cheapest items over those matches.
#include "szdd_pack.h"

#include <string.h>

#include <new>

namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 16;
constexpr size_t kMaxDistance = kWindow - kMaxMatch;
constexpr uint32_t kStartPosition = 0xFF0;
constexpr uint64_t kMaxLength = 0xFFFFFFFFu;

// Two hash chains over the window: positions by their next six bytes, for
// the long matches, and by their next three, walked only when no match of
// six bytes turned up. A position that already has a match from the one
// before walks the long chain less deep: a longer match is rarely far down.
// Deeper walks find a little more and cost time; wide tables keep positions
// of other keys out of a chain.
constexpr unsigned kHashBits = 16;
constexpr size_t kLongKey = 6;
constexpr int kLongChainSteps = 48;
constexpr int kSeededLongChainSteps = 24;
constexpr int kShortChainSteps = 32;

// About one block of positions is parsed per round; the buffer holds the
// window behind them and the reach of a match one position past the last.
// The packer's whole state is about 1.2 MiB.
constexpr size_t kBlock = size_t(1) << 16;
constexpr size_t kBufferSize = kWindow + kBlock + kMaxMatch + 1;
constexpr size_t kPad = 8;  // readable bytes past the buffer's end for wide loads
constexpr size_t kOutputFlush = size_t(1) << 16;

inline uint32_t Hash3(const uint8_t* p)
{
    uint32_t v = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Reads eight bytes and keeps six.
inline uint32_t Hash6(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    v <<= 64 - 8 * kLongKey;
    return (uint32_t)((v * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// Common prefix of a and b, at most `limit` (<= 16); both may be read
// 16 bytes ahead.
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t x, y;
    memcpy(&x, a, 8);
    memcpy(&y, b, 8);
    size_t n;
    if (x != y) {
        n = (size_t)__builtin_ctzll(x ^ y) / 8;
    } else {
        memcpy(&x, a + 8, 8);
        memcpy(&y, b + 8, 8);
        n = x != y ? 8 + (size_t)__builtin_ctzll(x ^ y) / 8 : 16;
    }
    return n < limit ? n : limit;
#else
    size_t n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
#endif
}

// The newest position for each hash and, for each position by its place in
// the window, the one before it with the same hash. Positions are kept plus
// one, so that 0 is none; the header's 32-bit length keeps them in range.
struct Chain {
    uint32_t head[size_t(1) << kHashBits] = {};
    uint32_t prev[kWindow] = {};

    void Insert(uint64_t pos, uint32_t hash)
    {
        prev[pos % kWindow] = head[hash];
        head[hash] = (uint32_t)(pos + 1);
    }
};

struct Match {
    size_t length;
    uint64_t from;
};

class Packer {
public:
    Packer(SzddPackReadFn read, void* readContext, SzddPackWriteFn write, void* writeContext)
        : read_(read), readContext_(readContext), write_(write), writeContext_(writeContext)
    {
    }

    SzddPackResult Run(uint64_t* length);

private:
    SzddPackResult Fill();
    void Insert(uint64_t pos, uint64_t end);
    void Walk(const Chain& chain, uint32_t hash, int steps, uint64_t pos, size_t limit,
              Match* best) const;
    Match Search(uint64_t pos, Match seed);
    bool ParseBlock(uint64_t parseEnd);
    bool PutItem(bool literal, uint8_t b0, uint8_t b1);
    bool FlushGroup();
    bool FlushOutput();
    void Slide();

    const uint8_t* At(uint64_t pos) const { return buffer_ + (pos - base_); }

    SzddPackReadFn read_;
    void* readContext_;
    SzddPackWriteFn write_;
    void* writeContext_;

    uint8_t buffer_[kBufferSize + kMaxMatch + kPad] = {};  // input bytes from base_ on
    uint64_t base_ = 0;
    size_t filled_ = 0;
    bool atEnd_ = false;
    uint64_t total_ = 0;  // input bytes read

    Chain long_;
    Chain short_;
    uint64_t inserted_ = 0;  // positions below this are in the chains

    uint64_t parseAt_ = 0;  // the next position to write an item for

    // Per position of a block: the longest match, its distance, and the
    // bits of the cheapest items from there to the block's end.
    uint8_t length_[kBufferSize] = {};
    uint16_t distance_[kBufferSize] = {};
    uint32_t cost_[kBufferSize + kMaxMatch] = {};

    // The group of up to eight items being built: flag byte, then the items.
    uint8_t group_[1 + 2 * 8] = {};
    size_t groupSize_ = 1;
    int groupItems_ = 0;
    uint8_t output_[kOutputFlush + sizeof(group_)] = {};
    size_t outputSize_ = 0;
};

SzddPackResult Packer::Fill()
{
    while (!atEnd_ && filled_ < kBufferSize) {
        long got = read_(readContext_, buffer_ + filled_, kBufferSize - filled_);
        if (got < 0)
            return SzddPackResult::ReadFailed;
        if (got == 0) {
            atEnd_ = true;
            break;
        }
        filled_ += (size_t)got;
        total_ += (uint64_t)got;
        if (total_ > kMaxLength)
            return SzddPackResult::TooLarge;
    }
    return SzddPackResult::Ok;
}

void Packer::Insert(uint64_t pos, uint64_t end)
{
    const uint8_t* p = At(pos);
    short_.Insert(pos, Hash3(p));
    if (pos + kLongKey <= end)
        long_.Insert(pos, Hash6(p));
}

// Raises *best to the longest match that `steps` candidates of one chain
// give; a candidate is compared at all only when it agrees at the byte that
// would make it longer.
void Packer::Walk(const Chain& chain, uint32_t hash, int steps, uint64_t pos, size_t limit,
                  Match* best) const
{
    const uint8_t* here = At(pos);
    uint32_t candidate = chain.head[hash];
    for (; candidate != 0 && steps > 0; --steps) {
        uint64_t from = candidate - 1;
        if (pos - from > kMaxDistance)
            break;
        const uint8_t* there = At(from);
        if (there[best->length] == here[best->length]) {
            size_t n = MatchLength(there, here, limit);
            if (n > best->length) {
                *best = {n, from};
                if (n == limit)
                    break;
            }
        }
        candidate = chain.prev[from % kWindow];
    }
}

// The longest match at `pos`, at least `seed`; every position before `pos`
// enters the chains first.
Match Packer::Search(uint64_t pos, Match seed)
{
    uint64_t end = base_ + filled_;
    for (; inserted_ < pos && inserted_ + kMinMatch <= end; ++inserted_)
        Insert(inserted_, end);
    if (pos + kMinMatch > end)
        return {0, 0};
    const uint8_t* here = At(pos);
    size_t limit = end - pos < kMaxMatch ? (size_t)(end - pos) : kMaxMatch;
    Match best = seed;
    if (best.length != 0)
        best.length = MatchLength(At(best.from), here, limit);
    if (best.length < limit && pos + kLongKey <= end)
        Walk(long_, Hash6(here), seed.length != 0 ? kSeededLongChainSteps : kLongChainSteps, pos,
             limit, &best);
    if (best.length < kLongKey)
        Walk(short_, Hash3(here), kShortChainSteps, pos, limit, &best);
    return best.length >= kMinMatch ? best : Match{0, 0};
}

// Writes items from parseAt_ until it reaches parseEnd; the last may run
// past it, by at most 15 bytes. Every position gets its longest match (any
// shorter one at the same place is a match too), then the cheapest items,
// a literal costing 9 bits and a match 17, are picked from the block's end
// backwards; the end itself counts as free.
bool Packer::ParseBlock(uint64_t parseEnd)
{
    uint64_t first = parseAt_;
    size_t count = parseEnd > first ? (size_t)(parseEnd - first) : 0;
    Match here = {0, 0};
    for (size_t i = 0; i < count; ++i) {
        // The match at the position before, one byte on, is a match here,
        // often as long as any: a run of one distance needs no walk.
        Match seed = {0, 0};
        if (here.length > kMinMatch)
            seed = {here.length - 1, here.from + 1};
        here = Search(first + i, seed);
        length_[i] = (uint8_t)here.length;
        distance_[i] = (uint16_t)(here.length != 0 ? first + i - here.from : 0);
    }
    for (size_t i = 0; i < kMaxMatch; ++i)
        cost_[count + i] = 0;
    for (size_t i = count; i-- > 0;) {
        uint32_t best = 9 + cost_[i + 1];
        uint8_t choice = 1;
        for (size_t n = kMinMatch; n <= length_[i]; ++n) {
            if (17 + cost_[i + n] < best) {
                best = 17 + cost_[i + n];
                choice = (uint8_t)n;
            }
        }
        cost_[i] = best;
        length_[i] = choice;
    }
    size_t i = 0;
    while (i < count) {
        uint64_t pos = first + i;
        if (length_[i] == 1) {
            if (!PutItem(true, *At(pos), 0))
                return false;
            ++i;
            continue;
        }
        uint32_t window = (uint32_t)((pos - distance_[i] + kStartPosition) % kWindow);
        if (!PutItem(false, (uint8_t)(window & 0xFF),
                     (uint8_t)(((window >> 4) & 0xF0) | (length_[i] - kMinMatch))))
            return false;
        i += length_[i];
    }
    parseAt_ = first + i;
    return true;
}

bool Packer::PutItem(bool literal, uint8_t b0, uint8_t b1)
{
    if (literal) {
        group_[0] |= (uint8_t)(1u << groupItems_);
        group_[groupSize_++] = b0;
    } else {
        group_[groupSize_++] = b0;
        group_[groupSize_++] = b1;
    }
    return ++groupItems_ < 8 || FlushGroup();
}

bool Packer::FlushGroup()
{
    if (groupItems_ > 0) {
        memcpy(output_ + outputSize_, group_, groupSize_);
        outputSize_ += groupSize_;
    }
    group_[0] = 0;
    groupSize_ = 1;
    groupItems_ = 0;
    return outputSize_ < kOutputFlush || FlushOutput();
}

bool Packer::FlushOutput()
{
    bool ok = outputSize_ == 0 || write_(writeContext_, output_, outputSize_);
    outputSize_ = 0;
    return ok;
}

// Keeps the window behind the oldest position still to enter the chains.
void Packer::Slide()
{
    uint64_t keep = inserted_ > kWindow ? inserted_ - kWindow : 0;
    if (keep <= base_)
        return;
    size_t drop = (size_t)(keep - base_);
    memmove(buffer_, buffer_ + drop, filled_ - drop);
    filled_ -= drop;
    base_ = keep;
}

SzddPackResult Packer::Run(uint64_t* length)
{
    SzddPackResult result = SzddPackResult::Ok;
    for (;;) {
        result = Fill();
        if (result != SzddPackResult::Ok)
            break;
        uint64_t end = base_ + filled_;
        if (parseAt_ >= end) {
            if (!FlushGroup() || !FlushOutput())
                result = SzddPackResult::WriteFailed;
            break;
        }
        // Short of the end, every parsed position and the one after it see a
        // whole match ahead.
        uint64_t parseEnd = atEnd_ ? end : end - kMaxMatch - 1;
        if (!ParseBlock(parseEnd)) {
            result = SzddPackResult::WriteFailed;
            break;
        }
        Slide();
    }
    *length = total_;
    return result;
}

}  // namespace

SzddPackResult SzddPackData(SzddPackReadFn read, void* readContext, SzddPackWriteFn write,
                            void* writeContext, uint64_t* length)
{
    *length = 0;
    Packer* packer = new (std::nothrow) Packer(read, readContext, write, writeContext);
    if (packer == NULL)
        return SzddPackResult::NoMemory;
    SzddPackResult result = packer->Run(length);
    delete packer;
    return result;
}

std::string SzddPackedName(const std::string& name, uint8_t* missingChar)
{
    *missingChar = 0;
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return name + "._";
    size_t extension = name.size() - dot - 1;
    if (extension >= 3) {
        *missingChar = (uint8_t)name.back();
        return name.substr(0, name.size() - 1) + "_";
    }
    return name + "_";
}
