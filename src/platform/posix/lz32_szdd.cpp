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
//
// With a writer thread there are four blocks: the ones before are written
// while the next is decoded, its window copied from the end of the one before.
// The blocks and the input buffer are one allocation; from a huge page's size
// on, it starts on a huge page and its whole huge pages are asked for as such:
// the first use of four 1 MiB blocks would otherwise fault in over a thousand
// small pages, some 5% of a 64 MiB expansion, and their freeing 1% more.
#include "platform/posix/lz32_szdd.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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
constexpr size_t kSmallestBlock = size_t(16) << 10;
// Blocks with a writer thread: one being decoded, the others written or
// waiting to be.
constexpr int kWriterBlocks = 4;
constexpr size_t kHugePage = size_t(2) << 20;
// For a match 2 to 7 bytes back, by that distance: how far back a whole
// number of its repeats reaches, from 8 to 8 + distance bytes.
constexpr uint8_t kRepeatsBack[8] = {0, 0, 8, 9, 8, 10, 12, 14};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's first byte is its lowest");

// A size for a buffer that needs at most `needed` bytes: no more than
// `largest`, no less than `smallest`.
size_t BufferSize(uint64_t needed, size_t smallest, size_t largest)
{
    if (needed >= largest)
        return largest;
    return needed < smallest ? smallest : (size_t)needed;
}

// Writes blocks on a thread of its own, in the order handed. Up to
// kQueued blocks wait or are being written at a time: Hand waits while that
// many are, so that the block the decoder takes next is never one still
// being written, and the decoder goes on through a write that takes longer
// than a block's decoding (the page cache's writes vary by several times).
// Each side is woken after the lock is let go, so that the woken thread does
// not at once block on it again.
class BlockWriter {
public:
    static constexpr int kQueued = kWriterBlocks - 1;  // all but the one being decoded

    BlockWriter(SzddWriteFn write, void* context) : write_(write), context_(context) {}
    ~BlockWriter() { Stop(); }

    // False when no thread can be had. Before its first write the thread
    // faults in the `size` bytes at `memory` (their contents stay as they
    // are), so that the decoder's first pass over its blocks does not.
    bool Start(uint8_t* memory, size_t size)
    {
        prefault_ = memory;
        prefaultSize_ = size;
        running_ = pthread_create(&thread_, NULL, Main, this) == 0;
        return running_;
    }

    // False when an earlier block could not be written (nothing is passed).
    bool Hand(const uint8_t* data, size_t size)
    {
        {
            std::unique_lock<std::mutex> lock(lock_);
            idle_.wait(lock, [this] { return failed_ || pending_ < kQueued; });
            if (failed_)
                return false;
            if (size == 0)
                return true;
            queue_[(first_ + pending_) % kQueued] = {data, size};
            ++pending_;
        }
        work_.notify_one();
        return true;
    }

    // Waits for the blocks handed; false when any write failed.
    bool Finish()
    {
        std::unique_lock<std::mutex> lock(lock_);
        idle_.wait(lock, [this] { return pending_ == 0; });
        return !failed_;
    }

    uint64_t Written()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return written_;
    }

private:
    struct Block {
        const uint8_t* data;
        size_t size;
    };

    static void* Main(void* self)
    {
        BlockWriter& writer = *(BlockWriter*)self;
        madvise(writer.prefault_, writer.prefaultSize_, MADV_POPULATE_WRITE);  // only an aid
        writer.Loop();
        return NULL;
    }

    // After a write fails, the blocks still queued are dropped unwritten.
    void Loop()
    {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            work_.wait(lock, [this] { return pending_ > 0 || stopping_; });
            if (pending_ == 0)
                return;
            Block block = queue_[first_];
            bool ok = !failed_;
            if (ok) {
                lock.unlock();
                ok = write_(context_, block.data, block.size);
                lock.lock();
            }
            if (ok)
                written_ += block.size;
            failed_ = failed_ || !ok;
            first_ = (first_ + 1) % kQueued;
            --pending_;
            lock.unlock();
            idle_.notify_all();
            lock.lock();
        }
    }

    void Stop()
    {
        if (!running_)
            return;
        Finish();
        {
            std::lock_guard<std::mutex> lock(lock_);
            stopping_ = true;
        }
        work_.notify_one();
        pthread_join(thread_, NULL);
        running_ = false;
    }

    SzddWriteFn write_;
    void* context_;
    uint8_t* prefault_ = NULL;
    size_t prefaultSize_ = 0;
    pthread_t thread_{};
    bool running_ = false;
    std::mutex lock_;
    std::condition_variable work_;  // a block handed, or stopping
    std::condition_variable idle_;  // a block written
    Block queue_[kQueued] = {};
    int first_ = 0;    // the block being written, or written next
    int pending_ = 0;  // blocks handed and not yet written
    bool failed_ = false;
    bool stopping_ = false;
    uint64_t written_ = 0;
};

class Expander {
public:
    Expander(SzddReadFn read, void* readContext, SzddWriteFn write, void* writeContext)
        : read_(read), readContext_(readContext), write_(write), writeContext_(writeContext)
    {
    }

    SzddResult Run(uint64_t* written, const SzddExpandOptions& options);

private:
    bool Refill();
    bool Flush(bool more);
    // Kept out of Run: inlined there, its loop ran short of registers.
    __attribute__((noinline)) void DecodeGroupsFast();
    bool DecodeGroupChecked();  // false when the input ended inside the group
    uint8_t* MatchSource(uint8_t b0, uint8_t b1, size_t* count);

    SzddReadFn read_;
    void* readContext_;
    SzddWriteFn write_;
    void* writeContext_;

    bool Allocate(bool writerThread);  // false when there is no memory

    struct Free {
        void operator()(uint8_t* memory) const { free(memory); }
    };
    std::unique_ptr<uint8_t, Free> memory_;  // the blocks and the input
    size_t memorySize_ = 0;
    uint8_t* out_[kWriterBlocks] = {};  // all but the first only with a writer thread
    int blocks_ = 1;
    uint8_t* in_ = NULL;
    std::unique_ptr<BlockWriter> writer_;
    size_t blockSize_ = kBlock;
    size_t inputSize_ = kInput;
    int current_ = 0;       // the block being decoded into
    uint8_t* base_ = NULL;  // start of the block; the window lies before it
    uint8_t* blockEnd_ = NULL;
    uint8_t* o_ = NULL;  // next output byte
    const uint8_t* ip_ = NULL;
    const uint8_t* iend_ = NULL;
    bool inputEnded_ = false;
    bool readFailed_ = false;
    uint64_t flushed_ = 0;  // bytes decoded before base_
};

bool Expander::Refill()
{
    size_t kept = (size_t)(iend_ - ip_);
    memmove(in_, ip_, kept);
    ip_ = in_;
    uint8_t* end = in_ + kept;
    uint8_t* limit = in_ + inputSize_;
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

// Writes the block's output and, when decoding goes on (`more`), keeps its
// last 4 KiB in front of the block decoded next: the same block, or with a
// writer thread the next one, while this one is written.
bool Expander::Flush(bool more)
{
    size_t produced = (size_t)(o_ - base_);
    if (writer_) {
        if (!writer_->Hand(base_, produced))
            return false;
        current_ = (current_ + 1) % blocks_;
        if (more)
            memcpy(out_[current_], o_ - kWindow, kWindow);
    } else {
        if (produced > 0 && !write_(writeContext_, base_, produced))
            return false;
        if (more)
            memmove(out_[current_], o_ - kWindow, kWindow);
    }
    flushed_ += produced;
    base_ = out_[current_] + kWindow;
    blockEnd_ = base_ + blockSize_;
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
void Expander::DecodeGroupsFast()
{
    uint8_t* o = o_;
    const uint8_t* ip = ip_;
    // Output position of o in the window, less o itself and less 1: a match's
    // distance back, less 1, is (ringBias + o - position) & mask.
    uint32_t ringBias = (uint32_t)(flushed_ + kStartPosition - 1) - (uint32_t)(uintptr_t)base_;
    for (;;) {
        // Groups that fit for certain: each takes at most kGroupIn bytes and
        // gives at most kGroupOut.
        size_t fit = std::min((size_t)(iend_ - ip) / kGroupIn, (size_t)(blockEnd_ - o) / kGroupOut);
        if (fit == 0)
            break;
        while (fit > 0) {
            --fit;
            unsigned flags = *ip++;
            if (flags == 0xFF) {  // eight literals
                memcpy(o, ip, 8);
                o += 8;
                ip += 8;
                // and the groups of eight after them, in a loop of their own:
                // one taken branch per group
                while (fit > 0 && *ip == 0xFF) {
                    --fit;
                    memcpy(o, ip + 1, 8);
                    o += 8;
                    ip += 9;
                }
                continue;
            }
            // A turn per match item, the lowest clear flag bit left: the
            // literals before it are counted from the bit's place, with no
            // branch per item, and copied 8 bytes at a time (the buffers have
            // slack for the bytes past the run).
            unsigned matches = ~flags & 0xFF;
            unsigned done = 0;  // the group's items decoded
            do {
                unsigned at = (unsigned)__builtin_ctz(matches);
                matches &= matches - 1;
                unsigned literals = at - done;
                done = at + 1;
                memcpy(o, ip, 8);
                o += literals;
                ip += literals;
                uint32_t high = ip[1];
                uint32_t position = ip[0] | ((high & 0xF0) << 4);
                size_t count = (high & 0x0F) + 3;
                ip += 2;
                // 0 to 4095 for a distance of 1 to 4096.
                size_t back = (ringBias + (uint32_t)(uintptr_t)o - position) & kWindowMask;
                const uint8_t* from = o - back - 1;
                if (__builtin_expect(back >= 7, 1)) {
                    // 8-byte steps: each reads only bytes already in place.
                    // Bytes past count are overwritten by what follows.
                    memcpy(o, from, 8);
                    memcpy(o + 8, from + 8, 8);
                    if (count > 16)
                        memcpy(o + 16, from + 16, 8);
                } else if (back == 0) {
                    // A run of one byte: three stores of it, no call (up to 24
                    // bytes, as above).
                    uint64_t word = from[0] * 0x0101010101010101ull;
                    memcpy(o, &word, 8);
                    memcpy(o + 8, &word, 8);
                    memcpy(o + 16, &word, 8);
                } else {
                    // 2 to 7 back: those bytes repeat. They are repeated to
                    // fill a word, and the two words after it copied from a
                    // whole number of repeats back, at least 8 bytes (so from
                    // bytes in place) and at most one repeat before o.
                    unsigned bits = 8 * (unsigned)(back + 1);
                    uint64_t word;
                    memcpy(&word, from, 8);
                    word &= ~0ull >> (64 - bits);
                    word |= word << bits;
                    word |= (word << bits) << bits;  // no shift of 64 or more
                    memcpy(o, &word, 8);
                    size_t repeats = kRepeatsBack[back + 1];
                    memcpy(o + 8, o + 8 - repeats, 8);
                    memcpy(o + 16, o + 16 - repeats, 8);
                }
                o += count;
            } while (matches != 0);
            memcpy(o, ip, 8);  // the literals after the last match
            o += 8 - done;
            ip += 8 - done;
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

// Memory for the blocks, each with its window and slack, and after them the
// input buffer. A size of a huge page or more starts on one, and its whole
// huge pages are advised as such (where the system has none, small pages
// serve all the same).
uint8_t* AllocateWorkingMemory(size_t size)
{
    if (size < kHugePage)
        return (uint8_t*)malloc(size);
    void* memory = NULL;
    if (posix_memalign(&memory, kHugePage, size) != 0)
        return NULL;
    madvise(memory, size / kHugePage * kHugePage, MADV_HUGEPAGE);
    return (uint8_t*)memory;
}

bool Expander::Allocate(bool writerThread)
{
    blocks_ = writerThread ? kWriterBlocks : 1;
    size_t slot = kWindow + blockSize_ + kCopySlack;
    size_t size = (size_t)blocks_ * slot + inputSize_ + kCopySlack;
    memory_.reset(AllocateWorkingMemory(size));
    if (!memory_)
        return false;
    memorySize_ = size;
    for (int i = 0; i < blocks_; ++i)
        out_[i] = memory_.get() + (size_t)i * slot;
    in_ = memory_.get() + (size_t)blocks_ * slot;
    return true;
}

SzddResult Expander::Run(uint64_t* written, const SzddExpandOptions& options)
{
    *written = 0;
    // A block that holds the whole output where the header's length is
    // known, and an input buffer that holds the whole data and the one byte
    // more that tells of its end.
    if (options.outputHint > 0)
        blockSize_ = BufferSize(options.outputHint + kGroupOut, kSmallestBlock, kBlock);
    if (options.inputHint > 0)
        inputSize_ = BufferSize(options.inputHint + 1, kSmallestBlock, kInput);
    if (!Allocate(options.writerThread))
        return SzddResult::NoMemory;
    memset(in_ + inputSize_, 0, kCopySlack);  // literal runs read past the data
    memset(out_[0], ' ', kWindow);
    if (options.writerThread) {
        writer_.reset(new (std::nothrow) BlockWriter(write_, writeContext_));
        if (writer_ && !writer_->Start(memory_.get(), memorySize_))
            writer_.reset();  // no thread: written here
    }
    base_ = out_[0] + kWindow;
    blockEnd_ = base_ + blockSize_;
    o_ = base_;
    ip_ = iend_ = in_;

    SzddResult result = SzddResult::Ok;
    for (;;) {
        if ((size_t)(blockEnd_ - o_) < kGroupOut && !Flush(true)) {
            result = SzddResult::WriteFailed;
            break;
        }
        if ((size_t)(iend_ - ip_) < kGroupIn && !inputEnded_ && !Refill()) {
            result = SzddResult::ReadFailed;
            break;
        }
        if ((size_t)(iend_ - ip_) >= kGroupIn) {
            DecodeGroupsFast();
        } else if (!DecodeGroupChecked() || ip_ == iend_) {
            if (readFailed_)
                result = SzddResult::ReadFailed;
            break;
        }
    }
    if (result != SzddResult::WriteFailed && !Flush(false))
        result = SzddResult::WriteFailed;
    if (writer_ && !writer_->Finish())
        result = SzddResult::WriteFailed;
    *written = writer_ ? writer_->Written() : flushed_;
    return result;
}

}  // namespace

SzddResult ExpandSzddData(SzddReadFn read, void* readContext, SzddWriteFn write, void* writeContext,
                          uint64_t* written, const SzddExpandOptions& options)
{
    Expander expander(read, readContext, write, writeContext);
    return expander.Run(written, options);
}

}  // namespace layer
