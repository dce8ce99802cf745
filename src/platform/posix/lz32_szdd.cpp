// SZDD decoding. The LZSS stream is a flag byte followed by up to eight
// items, one per flag bit from the lowest: a set bit is a literal byte, a
// clear bit a two-byte match (12-bit window position, 4-bit length - 3).
// The window is 4 KiB, starts filled with spaces and is written from 0xFF0.
//
// Instead of a ring buffer, output is decoded straight into a large block
// preceded by the 4 KiB of output before it, so that every match is a plain
// backwards copy; the block is written out whole and its last 4 KiB moved to
// the front. Groups are decoded without bounds checks while the input holds
// a whole group and the block has room for one; the last bytes of the input
// go through a checked path.
#include "platform/posix/lz32_szdd.h"

#include <string.h>

#include <memory>
#include <new>

namespace layer {
namespace {

constexpr size_t kWindow = 4096;
constexpr uint32_t kWindowMask = kWindow - 1;
constexpr uint32_t kStartPosition = 0xFF0;
constexpr size_t kBlock = size_t(1) << 20;    // output written per call
constexpr size_t kInput = size_t(256) << 10;  // input read per call
constexpr size_t kGroupIn = 1 + 8 * 2;        // largest encoded group
constexpr size_t kGroupOut = 8 * 18;          // largest decoded group
constexpr size_t kCopySlack = 32;             // copies and reads that run past their bytes

class Expander {
public:
    Expander(SzddReadFn read, void* readContext, SzddWriteFn write, void* writeContext)
        : read_(read), readContext_(readContext), write_(write), writeContext_(writeContext)
    {
    }

    SzddResult Run(uint64_t* written);

private:
    bool Refill();
    bool Flush();
    void DecodeGroupsFast(const uint8_t* blockEnd);
    bool DecodeGroupChecked();  // false when the input ended inside the group
    uint8_t* MatchSource(uint8_t b0, uint8_t b1, size_t* count);

    SzddReadFn read_;
    void* readContext_;
    SzddWriteFn write_;
    void* writeContext_;

    std::unique_ptr<uint8_t[]> out_;
    std::unique_ptr<uint8_t[]> in_;
    uint8_t* base_ = NULL;  // start of the block; the window lies before it
    uint8_t* o_ = NULL;     // next output byte
    const uint8_t* ip_ = NULL;
    const uint8_t* iend_ = NULL;
    bool inputEnded_ = false;
    bool readFailed_ = false;
    uint64_t flushed_ = 0;  // bytes written out before base_
};

bool Expander::Refill()
{
    size_t kept = (size_t)(iend_ - ip_);
    memmove(in_.get(), ip_, kept);
    ip_ = in_.get();
    uint8_t* end = in_.get() + kept;
    uint8_t* limit = in_.get() + kInput;
    while (end < limit) {
        long got = read_(readContext_, end, (size_t)(limit - end));
        if (got < 0) {
            readFailed_ = true;
            inputEnded_ = true;
            break;
        }
        if (got == 0) {
            inputEnded_ = true;
            break;
        }
        end += got;
    }
    iend_ = end;
    return !readFailed_;
}

// Writes the block's output and keeps its last 4 KiB in front of the block.
bool Expander::Flush()
{
    size_t produced = (size_t)(o_ - base_);
    if (produced > 0 && !write_(writeContext_, base_, produced))
        return false;
    memmove(out_.get(), o_ - kWindow, kWindow);
    flushed_ += produced;
    o_ = base_;
    return true;
}

// Where a match copies from: the position is absolute in the 4 KiB window,
// so its distance back from the current output byte is taken modulo 4096,
// and 0 stands for a full 4096.
inline uint8_t* Expander::MatchSource(uint8_t b0, uint8_t b1, size_t* count)
{
    uint32_t position = b0 | ((uint32_t)(b1 & 0xF0) << 4);
    *count = (size_t)(b1 & 0x0F) + 3;
    uint32_t here = (uint32_t)(flushed_ + (uint64_t)(o_ - base_) + kStartPosition) & kWindowMask;
    uint32_t distance = (here - position) & kWindowMask;
    if (distance == 0)
        distance = kWindow;
    return o_ - distance;
}

// Decodes whole groups while the input holds one and the block has room for
// one, without bounds checks. Works on locals: every byte stored could alias
// the members, which would otherwise be reloaded after each store.
void Expander::DecodeGroupsFast(const uint8_t* blockEnd)
{
    uint8_t* o = o_;
    const uint8_t* ip = ip_;
    const uint8_t* inputLimit = iend_ - kGroupIn;
    const uint8_t* outputLimit = blockEnd - kGroupOut;
    // Output position of o in the window, less o itself: (ring + o) & mask.
    uint32_t ringBias = (uint32_t)(flushed_ + kStartPosition) - (uint32_t)(uintptr_t)base_;
    while (ip <= inputLimit && o <= outputLimit) {
        unsigned flags = *ip++;
        if (flags == 0xFF) {  // eight literals
            memcpy(o, ip, 8);
            o += 8;
            ip += 8;
            continue;
        }
        // Runs of literals are copied 8 bytes at a time (the buffers have slack
        // for the bytes past the run); `left` counts the group's items still due.
        unsigned left = 8;
        for (;;) {
            unsigned literals = (unsigned)__builtin_ctz(~flags);  // never above left
            memcpy(o, ip, 8);
            o += literals;
            ip += literals;
            left -= literals;
            if (left == 0)
                break;
            flags >>= literals + 1;
            --left;
            uint32_t position = ip[0] | ((uint32_t)(ip[1] & 0xF0) << 4);
            size_t count = (size_t)(ip[1] & 0x0F) + 3;
            ip += 2;
            uint32_t here = (ringBias + (uint32_t)(uintptr_t)o) & kWindowMask;
            uint32_t distance = ((here - position - 1) & kWindowMask) + 1;  // 0 means 4096
            const uint8_t* from = o - distance;
            if (distance >= 8) {
                // 8-byte steps: each reads only bytes already in place. Bytes past
                // count are overwritten by what follows.
                memcpy(o, from, 8);
                memcpy(o + 8, from + 8, 8);
                if (count > 16)
                    memcpy(o + 16, from + 16, 8);
            } else if (distance == 1) {
                memset(o, from[0], count);
            } else {
                for (size_t i = 0; i < count; ++i)
                    o[i] = from[i];  // overlapping: repeats the bytes just written
            }
            o += count;
            if (left == 0)
                break;
        }
    }
    o_ = o;
    ip_ = ip;
}

bool Expander::DecodeGroupChecked()
{
    if (ip_ == iend_)
        return false;
    unsigned flags = *ip_++;
    for (int item = 0; item < 8; ++item, flags >>= 1) {
        if (flags & 1) {
            if (ip_ == iend_)
                return false;
            *o_++ = *ip_++;
            continue;
        }
        if (iend_ - ip_ < 2)
            return false;
        size_t count;
        const uint8_t* from = MatchSource(ip_[0], ip_[1], &count);
        ip_ += 2;
        for (size_t i = 0; i < count; ++i)
            o_[i] = from[i];
        o_ += count;
    }
    return true;
}

SzddResult Expander::Run(uint64_t* written)
{
    *written = 0;
    out_.reset(new (std::nothrow) uint8_t[kWindow + kBlock + kCopySlack]);
    in_.reset(new (std::nothrow) uint8_t[kInput + kCopySlack]());  // literal runs read ahead
    if (!out_ || !in_)
        return SzddResult::NoMemory;
    memset(out_.get(), ' ', kWindow);
    base_ = out_.get() + kWindow;
    o_ = base_;
    ip_ = iend_ = in_.get();
    const uint8_t* blockEnd = base_ + kBlock;

    SzddResult result = SzddResult::Ok;
    for (;;) {
        if ((size_t)(blockEnd - o_) < kGroupOut && !Flush()) {
            result = SzddResult::WriteFailed;
            break;
        }
        if ((size_t)(iend_ - ip_) < kGroupIn && !inputEnded_ && !Refill()) {
            result = SzddResult::ReadFailed;
            break;
        }
        if ((size_t)(iend_ - ip_) >= kGroupIn) {
            DecodeGroupsFast(blockEnd);
        } else if (!DecodeGroupChecked() || ip_ == iend_) {
            if (readFailed_)
                result = SzddResult::ReadFailed;
            break;
        }
    }
    if (result != SzddResult::WriteFailed && !Flush())
        result = SzddResult::WriteFailed;
    *written = flushed_;
    return result;
}

}  // namespace

SzddResult ExpandSzddData(SzddReadFn read, void* readContext, SzddWriteFn write, void* writeContext,
                          uint64_t* written)
{
    Expander expander(read, readContext, write, writeContext);
    return expander.Run(written);
}

}  // namespace layer
