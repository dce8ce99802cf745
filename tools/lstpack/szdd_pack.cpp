// SZDD packing: greedy LZSS over a 4 KiB window, matches of 3 to 16 bytes
// found through hash chains of the last 4 KiB positions. The format can say
// 18, but COMPRESS never writes more than 16 and 7-Zip refuses 17 and 18. Positions are
// written as the window offsets the expander reads (the window starts at
// 0xFF0). Matches stay a little short of the full window so that no
// expander's ring ever reads a byte it is overwriting in the same match.
#include "szdd_pack.h"

#include <string.h>

namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kMaxDistance = kWindow - 18;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 16;
constexpr unsigned kHashBits = 14;
constexpr int kMaxChain = 48;
constexpr uint32_t kStartPosition = 0xFF0;

inline uint32_t Hash3(const uint8_t* p)
{
    uint32_t v = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

class Packer {
public:
    Packer(const uint8_t* data, size_t size)
        : data_(data), size_(size), head_(size_t(1) << kHashBits, -1), prev_(kWindow, -1)
    {
    }

    void Run(std::vector<uint8_t>& out);

private:
    void Insert(size_t pos);
    size_t FindMatch(size_t pos, size_t* from) const;

    const uint8_t* data_;
    size_t size_;
    std::vector<long> head_;
    std::vector<long> prev_;
};

void Packer::Insert(size_t pos)
{
    if (pos + kMinMatch > size_)
        return;
    uint32_t h = Hash3(data_ + pos);
    prev_[pos % kWindow] = head_[h];
    head_[h] = (long)pos;
}

size_t Packer::FindMatch(size_t pos, size_t* from) const
{
    if (pos + kMinMatch > size_)
        return 0;
    size_t limit = size_ - pos < kMaxMatch ? size_ - pos : kMaxMatch;
    size_t best = 0;
    long candidate = head_[Hash3(data_ + pos)];
    for (int steps = 0; candidate >= 0 && steps < kMaxChain; ++steps) {
        size_t c = (size_t)candidate;
        if (pos - c > kMaxDistance)
            break;
        if (data_[c + best] == data_[pos + best]) {
            size_t n = 0;
            while (n < limit && data_[c + n] == data_[pos + n])
                ++n;
            if (n > best) {
                best = n;
                *from = c;
                if (n == limit)
                    break;
            }
        }
        long next = prev_[c % kWindow];
        if (next >= candidate)
            break;  // the slot was reused by a newer position: the chain ends here
        candidate = next;
    }
    return best >= kMinMatch ? best : 0;
}

void Packer::Run(std::vector<uint8_t>& out)
{
    size_t pos = 0;
    while (pos < size_) {
        size_t flagAt = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        for (int item = 0; item < 8 && pos < size_; ++item) {
            size_t from = 0;
            size_t length = FindMatch(pos, &from);
            if (length == 0) {
                flags |= (uint8_t)(1u << item);
                out.push_back(data_[pos]);
                Insert(pos);
                ++pos;
                continue;
            }
            uint32_t window = (uint32_t)(from + kStartPosition) % kWindow;
            out.push_back((uint8_t)(window & 0xFF));
            out.push_back((uint8_t)(((window >> 4) & 0xF0) | (length - kMinMatch)));
            for (size_t i = 0; i < length; ++i)
                Insert(pos + i);
            pos += length;
        }
        out[flagAt] = flags;
    }
}

}  // namespace

std::vector<uint8_t> SzddCompress(const uint8_t* data, size_t size, uint8_t missingChar)
{
    std::vector<uint8_t> out = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, 'A', missingChar};
    uint32_t length = (uint32_t)size;
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(length >> (8 * i)));
    out.reserve(out.size() + size / 2 + 16);
    Packer packer(data, size);
    packer.Run(out);
    return out;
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
