// LZ32's calls on real files: expansion and plain copies, the error codes,
// the limit of open compressed files, damaged sources and the prompt.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "lz32_test_data.h"
#include "platform/platform.h"
#include "platform/posix/layer.h"
#include "platform/posix/lz32_szdd.h"
#include "fault_plan.h"
#include "scratch_dir.h"
#include "test_terminal.h"

namespace {

using test_support::ScratchDir;

const WORD kTargetStyle = OF_CREATE | OF_SHARE_DENY_WRITE | OF_WRITE;  // as the tool opens

INT Open(std::string win, WORD style, OFSTRUCT* record = nullptr)
{
    OFSTRUCT local = {};
    return LZOpenFileA(&win[0], record ? record : &local, style);
}

struct CopyResult {
    LONG result;
    Bytes written;
};

// Opens both files of `dir` as the tool does, copies, closes both.
CopyResult CopyFile(const ScratchDir& dir, const std::string& source, const std::string& target)
{
    INT from = Open(dir.Win(source), OF_READ);
    INT to = Open(dir.Win(target), kTargetStyle);
    LONG result = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    return {result, test_support::ReadHostFile(dir.Host(target))};
}

Bytes Packed(const Bytes& data)
{
    return SzddCompress(data.data(), data.size(), 'L');
}

TEST(Lz32Copy, ExpandsCompressedAndCopiesPlainFiles)
{
    ScratchDir dir;
    Bytes text = TextLike(300000);
    // A file that merely starts like the signature is not compressed.
    Bytes nearly = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x34, 'A', 0, 1, 0, 0, 0, 'x'};
    struct Case {
        const char* name;
        Bytes stored;
        Bytes expected;
    } cases[] = {
        {"MFC30.DL_", Packed(text), text},
        {"PLAIN.DLL", Noise(2500000, 3), Noise(2500000, 3)},
        {"EMPTY.TXT", {}, {}},
        {"EMPTY.DL_", Packed({}), {}},
        {"NEARLY.DAT", nearly, nearly},
        {"SHORT.DAT", {'S', 'Z'}, {'S', 'Z'}},
    };
    for (const Case& c : cases) {
        dir.Write(c.name, c.stored);
        dir.Write("OUT", Bytes(10, 'o'));  // an older file is truncated
        CopyResult r = CopyFile(dir, c.name, "OUT");
        EXPECT_EQ(r.result, (LONG)c.expected.size()) << c.name;
        EXPECT_TRUE(r.written == c.expected) << c.name;
    }
}

TEST(Lz32Copy, BadHandles)
{
    ScratchDir dir;
    dir.Write("IN.TXT", TextLike(100));
    INT from = Open(dir.Win("IN.TXT"), OF_READ);
    INT to = Open(dir.Win("OUT.TXT"), kTargetStyle);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    EXPECT_EQ(LZCopy(-1, to), LZERROR_BADINHANDLE);
    EXPECT_EQ(LZCopy(123457, to), LZERROR_BADINHANDLE);
    EXPECT_EQ(LZCopy(from, LZERROR_BADINHANDLE), LZERROR_BADOUTHANDLE);
    EXPECT_EQ(LZCopy(from, 123457), LZERROR_BADOUTHANDLE);
    LZClose(from);
    LZClose(to);
    EXPECT_EQ(LZCopy(from, to), LZERROR_BADINHANDLE);  // closed
    LZClose(from);                                     // a second close is harmless
}

TEST(Lz32Open, FailedOpens)
{
    ScratchDir dir;
    dir.Write("LOCKED.DLL", Bytes{'x'});
    dir.SetReadOnly("LOCKED.DLL", true);
    dir.MakeSubdir("FOLDER");
    struct Case {
        const char* path;
        WORD style;
    } cases[] = {
        {"MISSING.DL_", OF_READ},     {"NODIR\\FILE.DLL", kTargetStyle},
        {"LOCKED.DLL", kTargetStyle},  // read-only, refused even to root
        {"FOLDER", kTargetStyle},     {"FOLDER", OF_READ},
    };
    for (const Case& c : cases) {
        // A failed open gives the error and leaves the record's size and
        // disk fields as the caller set them.
        OFSTRUCT record;
        memset(&record, 0xA5, sizeof(record));
        EXPECT_EQ(Open(dir.Win(c.path), c.style, &record), LZERROR_BADINHANDLE) << c.path;
        EXPECT_NE(record.nErrCode, 0) << c.path;
        EXPECT_EQ(record.cBytes, 0xA5) << c.path;
        EXPECT_EQ(record.fFixedDisk, 0xA5) << c.path;
    }
    EXPECT_EQ(dir.Read("LOCKED.DLL"), "x");
    EXPECT_EQ(LZOpenFileA(nullptr, nullptr, OF_READ), LZERROR_BADINHANDLE);
}

TEST(Lz32Open, RecordNamesTheFile)
{
    ScratchDir dir;
    dir.Write("IN.TXT", Bytes{'x'});
    OFSTRUCT record = {};
    INT h = Open(dir.Win("in.txt"), OF_READ, &record);
    ASSERT_GE(h, 0);
    LZClose(h);
    EXPECT_EQ(record.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(record.nErrCode, 0);
    EXPECT_EQ(std::string(record.szPathName), dir.Win("IN.TXT"));  // the name as it is on disk

    Open(dir.Win("GONE.TXT"), OF_READ, &record);
    EXPECT_EQ(record.nErrCode, ERROR_FILE_NOT_FOUND);
}

TEST(Lz32Open, AtMostSixteenCompressedFiles)
{
    ScratchDir dir;
    Bytes packed = Packed(TextLike(1000));
    dir.Write("A.DL_", packed);
    dir.Write("PLAIN.TXT", TextLike(10));
    std::vector<INT> open;
    for (int i = 0; i < 16; ++i) {
        open.push_back(Open(dir.Win("A.DL_"), OF_READ));
        ASSERT_GE(open.back(), 0) << i;
    }
    EXPECT_EQ(Open(dir.Win("A.DL_"), OF_READ), LZERROR_GLOBALLOC);
    // Plain files and files opened for writing hold no decompression state.
    INT plain = Open(dir.Win("PLAIN.TXT"), OF_READ);
    INT written = Open(dir.Win("NEW.DL_"), kTargetStyle);
    EXPECT_GE(plain, 0);
    EXPECT_GE(written, 0);
    EXPECT_GE(LZCopy(open[3], written), 0);
    LZClose(plain);
    LZClose(written);
    LZClose(open[0]);
    open[0] = Open(dir.Win("A.DL_"), OF_READ);
    EXPECT_GE(open[0], 0);
    EXPECT_EQ(Open(dir.Win("A.DL_"), OF_READ), LZERROR_GLOBALLOC);
    for (INT h : open)
        LZClose(h);
    INT again = Open(dir.Win("A.DL_"), OF_READ);
    EXPECT_GE(again, 0);
    LZClose(again);
}

// Windows' LZ32 decodes until the data ends and calls that a success,
// whatever length the header names; a file too short for a header is no
// compressed file. Only another mode is refused.
// Declares, for one test, that the program reaches the system through the
// layer alone, as the native lstinst does.
struct OnlyLayerCalls {
    OnlyLayerCalls() { layer::DeclareOnlyLayerCalls(true); }
    ~OnlyLayerCalls() { layer::DeclareOnlyLayerCalls(false); }
};

// What a program reads, rewinds and hands to LZInit: the header LZInit takes
// is that read, without reading it again, only when the read was from the
// file's first byte (a read of fewer bytes reads the header ahead), and
// nothing has come between. Any call of the layer's in between (a seek, a
// read of another file), a box, or a read from elsewhere, and LZInit reads
// it itself; as it does in a program that has not declared it makes no
// system calls of its own.
TEST(Lz32Init, HeaderJustReadIsNotReadAgain)
{
    enum class Read { Header, MoreThanTheHeader, TooShort, FromTheSecondByte };
    enum class Between { Nothing, Seek, ReadOfAnotherFile, Box, NotDeclared };
    struct Case {
        Read read;
        Between between;
        unsigned long preads;  // LZInit's reads of the header
    } cases[] = {
        {Read::Header, Between::Nothing, 0},   {Read::MoreThanTheHeader, Between::Nothing, 0},
        {Read::TooShort, Between::Nothing, 0}, {Read::FromTheSecondByte, Between::Nothing, 1},
        {Read::Header, Between::Seek, 1},      {Read::Header, Between::ReadOfAnotherFile, 1},
        {Read::Header, Between::Box, 1},       {Read::Header, Between::NotDeclared, 1},
    };
    const Bytes packed = Packed(Bytes(3000, 'z'));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string((int)c.read) + " " + std::to_string((int)c.between));
        ScratchDir dir;
        dir.Write("PACKED.TX_", packed);
        dir.Write("OTHER.TXT", "other");
        HANDLE other = CreateFileA(dir.Win("OTHER.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        OFSTRUCT record = {};
        HFILE file = OpenFile(dir.Win("PACKED.TX_").c_str(), &record, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        HANDLE handle = (HANDLE)(INT_PTR)file;
        test_support::SeamGuard guard;
        std::unique_ptr<OnlyLayerCalls> declared;
        if (c.between != Between::NotDeclared)
            declared.reset(new OnlyLayerCalls);
        char buffer[64];
        DWORD got = 0;
        if (c.read == Read::FromTheSecondByte)
            SetFilePointer(handle, 1, NULL, FILE_BEGIN);
        DWORD size = c.read == Read::MoreThanTheHeader ? 64 : c.read == Read::TooShort ? 13 : 14;
        EXPECT_TRUE(ReadFile(handle, buffer, size, &got, NULL));
        if (c.between == Between::Seek)
            SetFilePointer(handle, 5, NULL, FILE_BEGIN);
        if (c.between == Between::ReadOfAnotherFile)
            ReadFile(other, buffer, 5, &got, NULL);
        if (c.between == Between::Box)
            MessageBoxA(NULL, "text", "caption", MB_OK);
        EXPECT_EQ(SetFilePointer(handle, 0, NULL, FILE_BEGIN), 0u);
        unsigned long before = fault_seam::CallsMade(fault_seam::kPread);
        INT lz = LZInit(file);
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kPread) - before, c.preads);
        ASSERT_GE(lz, 0);
        INT to = Open(dir.Win("OUT"), kTargetStyle);
        EXPECT_EQ(LZCopy(lz, to), 3000);
        LZClose(lz);
        LZClose(to);
        CloseHandle(other);
        EXPECT_TRUE(test_support::ReadHostFile(dir.Host("OUT")) == Bytes(3000, 'z'));
    }
}

// A header's ReadFile reads the first 64 KiB ahead, and LZCopy takes the
// file's bytes from them: a small file is read once. They are the file's
// only while nothing that may bring news has come between, and the program
// has written no file meanwhile: after a box, the file another process has
// rewritten is read again, as is one the program wrote through another
// handle. The handle's position stays where the read left it.
TEST(Lz32Copy, TakesWhatTheHeadersReadReadAhead)
{
    const Bytes small = TextLike(3000);
    const Bytes large = Noise(100000, 7);  // packed, still past 64 KiB
    const Bytes rewritten = {'r', 'e', 'w', 'r', 'i', 't', 't', 'e', 'n'};
    Bytes overwritten = small;
    std::copy(rewritten.begin(), rewritten.end(), overwritten.begin());
    enum class Between { Nothing, AnotherProcessAndABox, AWriteOfTheProgram };
    struct Case {
        const char* name;
        Bytes file;
        Bytes expanded;
        Between between;       // the read and the copy
        unsigned long preads;  // the copy's reads
    } cases[] = {
        {"plain", small, small, Between::Nothing, 0},
        {"packed", Packed(small), small, Between::Nothing, 0},
        {"packed, past the read-ahead", Packed(large), large, Between::Nothing, 1},
        {"plain, past the read-ahead", large, large, Between::Nothing, 1},
        {"rewritten before a box", Packed(small), rewritten, Between::AnotherProcessAndABox, 1},
        {"written by the program", small, overwritten, Between::AWriteOfTheProgram, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.Write("SOURCE", c.file);
        OFSTRUCT record = {};
        HFILE file = OpenFile(dir.Win("SOURCE").c_str(), &record, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        HANDLE handle = (HANDLE)(INT_PTR)file;
        HANDLE writer = CreateFileA(dir.Win("SOURCE").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(writer, INVALID_HANDLE_VALUE);
        INT to = Open(dir.Win("OUT"), kTargetStyle);  // the opens' news before the read
        test_support::SeamGuard guard;
        OnlyLayerCalls declared;
        char header[14];
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(handle, header, sizeof(header), &got, NULL));
        EXPECT_EQ(got, sizeof(header));
        EXPECT_EQ(SetFilePointer(handle, 0, NULL, FILE_CURRENT), sizeof(header));
        if (c.between == Between::AnotherProcessAndABox) {
            std::string command = "printf rewritten > '" + dir.Host("SOURCE").string() + "'";
            ASSERT_EQ(system(command.c_str()), 0);
            MessageBoxA(NULL, "text", "caption", MB_OK);
        }
        if (c.between == Between::AWriteOfTheProgram) {
            EXPECT_TRUE(WriteFile(writer, rewritten.data(), 9, &got, NULL));
        }
        EXPECT_EQ(SetFilePointer(handle, 0, NULL, FILE_BEGIN), 0u);
        INT lz = LZInit(file);
        ASSERT_GE(lz, 0);
        unsigned long before = fault_seam::CallsMade(fault_seam::kPread);
        LZCopy(lz, to);
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kPread) - before, c.preads);
        LZClose(lz);
        LZClose(to);
        CloseHandle(writer);
        EXPECT_TRUE(test_support::ReadHostFile(dir.Host("OUT")) == c.expanded);
    }
}

// A read of the seam that first lets another thread make a call, once: the
// call returns while the header's read is under way.
std::function<void()> g_duringRead;

ssize_t ReadWhileAnotherThreadCalls(int fd, void* buffer, size_t size)
{
    if (std::function<void()> call = std::move(g_duringRead)) {
        g_duringRead = nullptr;
        std::thread other(call);
        other.join();
    }
    typedef ssize_t (*ReadFunction)(int, void*, size_t);
    return ((ReadFunction)fault_seam::DefaultSyscall(fault_seam::kRead))(fd, buffer, size);
}

// What another thread learns while the header is read, or writes, may be
// later than the bytes read ahead: they do not stand, and LZInit and LZCopy
// read the file again.
TEST(Lz32Copy, ACallOfAnotherThreadDuringTheReadAheadIsNotMissed)
{
    ScratchDir dir;
    dir.Write("SOURCE", Packed(TextLike(3000)));
    dir.Write("OTHER", "other");
    HANDLE other = CreateFileA(dir.Win("OTHER").c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    struct Case {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"a read",
         [&] {
             char b[2];
             DWORD got;
             EXPECT_TRUE(ReadFile(other, b, 2, &got, NULL));
         }},
        {"a write",
         [&] {
             DWORD put;
             EXPECT_TRUE(WriteFile(other, "ab", 2, &put, NULL));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT record = {};
        HFILE file = OpenFile(dir.Win("SOURCE").c_str(), &record, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        INT to = Open(dir.Win("OUT"), kTargetStyle);
        test_support::SeamGuard guard;
        OnlyLayerCalls declared;
        char header[14];
        DWORD got = 0;
        g_duringRead = c.call;
        fault_seam::SetSyscall(fault_seam::kRead,
                               (fault_seam::SyscallPointer)&ReadWhileAnotherThreadCalls);
        EXPECT_TRUE(ReadFile((HANDLE)(INT_PTR)file, header, sizeof(header), &got, NULL));
        fault_seam::SetSyscall(fault_seam::kRead, fault_seam::DefaultSyscall(fault_seam::kRead));
        EXPECT_EQ(SetFilePointer((HANDLE)(INT_PTR)file, 0, NULL, FILE_BEGIN), 0u);
        INT lz = LZInit(file);
        ASSERT_GE(lz, 0);
        EXPECT_EQ(LZCopy(lz, to), 3000);
        EXPECT_EQ(fault_seam::CallsMade(fault_seam::kPread), 2u) << "the header's and the data's";
        LZClose(lz);
        LZClose(to);
    }
    CloseHandle(other);
}

TEST(Lz32Damage, DamagedSourcesGiveWhatTheDataHolds)
{
    ScratchDir dir;
    Bytes text = TextLike(5000);
    Bytes good = Packed(text);
    Bytes otherMode = good;
    otherMode[8] = 'B';
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes shortHeader(good.begin(), good.begin() + 11);
    Bytes headerOnly(good.begin(), good.begin() + 14);
    Bytes tooLong = good;
    tooLong[12] = 0x10;  // names a megabyte more than the data holds
    Bytes tooShort = good;
    tooShort[10] = 100;  // names 100 bytes of the 5000
    tooShort[11] = 0;
    struct Case {
        const char* name;
        Bytes stored;
        LONG result;
        Bytes expected;
        bool somePrefix;  // instead: the text's first bytes, as many as the result says
    } cases[] = {
        {"mode not A", otherMode, LZERROR_READ, {}, false},
        {"truncated", truncated, 0, {}, true},
        {"short header", shortHeader, (LONG)shortHeader.size(), shortHeader, false},
        {"header only", headerOnly, 0, {}, false},
        {"length beyond the data", tooLong, (LONG)text.size(), text, false},
        {"length below the data", tooShort, (LONG)text.size(), text, false},
    };
    for (const Case& c : cases) {
        dir.Write("BAD.DL_", c.stored);
        CopyResult r = CopyFile(dir, "BAD.DL_", "OUT.DLL");
        if (c.somePrefix) {
            EXPECT_GT(r.result, 0) << c.name;
            EXPECT_LT(r.result, (LONG)text.size()) << c.name;
            EXPECT_EQ(r.written.size(), (size_t)r.result) << c.name;
            EXPECT_TRUE(std::equal(r.written.begin(), r.written.end(), text.begin())) << c.name;
        } else {
            EXPECT_EQ(r.result, c.result) << c.name;
            EXPECT_TRUE(r.written == c.expected) << c.name;
        }
    }
}

// A full disk: every write failing with ENOSPC through the fault seam (a
// device such as /dev/full is no file LZOpenFileA opens), or the disk
// filling up after the first block. BIG.DL_ is large enough to be written
// on a second thread.
TEST(Lz32Damage, FullDiskGivesWriteError)
{
    ScratchDir dir;
    dir.Write("A.DL_", Packed(TextLike(100000)));
    dir.Write("A.TXT", TextLike(100000));
    dir.Write("BIG.DL_", Packed(TextLike(5000000)));
    struct Case {
        const char* source;
        unsigned long firstFailing;
    } cases[] = {{"A.DL_", 1}, {"A.TXT", 1}, {"BIG.DL_", 1}, {"BIG.DL_", 2}};
    for (const Case& c : cases) {
        INT from = Open(dir.Win(c.source), OF_READ);
        INT to = Open(dir.Win("FULL.OUT"), kTargetStyle);
        test_support::SeamGuard guard;
        fault_seam::FailFrom(fault_seam::kWrite, c.firstFailing, ENOSPC);
        EXPECT_EQ(LZCopy(from, to), LZERROR_WRITE) << c.source << " " << c.firstFailing;
        LZClose(from);
        LZClose(to);
    }
}

// A large file, written on a second thread into reserved room, gives the
// bytes a single-threaded expansion of the same data gives, and a file of
// exactly that size; so does one whose data ends before its header's length.
TEST(Lz32Copy, LargeFileOnTheWriterThreadAsOnOne)
{
    ScratchDir dir;
    Bytes text = TextLike(4500000);
    Bytes packed = Packed(text);
    Bytes cut(packed.begin(), packed.begin() + (long)packed.size() / 2);
    for (const Bytes& file : {packed, cut}) {
        MemoryInput source = {file.data() + SZDD_HEADER_SIZE, file.size() - SZDD_HEADER_SIZE,
                              SIZE_MAX};
        MemoryOutput single;
        uint64_t count = 0;
        ASSERT_EQ(layer::ExpandSzddData(ReadMemory, &source, WriteMemory, &single, &count),
                  layer::SzddResult::Ok);
        dir.Write("BIG.DL_", file);
        CopyResult r = CopyFile(dir, "BIG.DL_", "BIG.DLL");
        EXPECT_EQ(r.result, (LONG)single.data.size());
        EXPECT_TRUE(r.written == single.data);
        struct stat st;
        ASSERT_EQ(stat(dir.Host("BIG.DLL").c_str(), &st), 0);
        EXPECT_EQ((size_t)st.st_size, single.data.size());
        // No room reserved past the end is left behind.
        EXPECT_LE((size_t)st.st_blocks * 512, single.data.size() + 64 * 1024);
    }
}

// The prompt keeps its place in LSTINST_ANSWERS for the whole process, so
// each case runs in a child of its own. Returns the open's result.
INT OpenWithPromptInChild(const std::string& win, const char* answers, const std::string& log)
{
    pid_t child = fork();
    if (child == 0) {
        setenv("LSTINST_ANSWERS", answers, 1);
        setenv("LSTINST_BOXLOG", log.c_str(), 1);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDERR_FILENO);
        INT h = Open(win, OF_PROMPT);
        _exit(h >= 0 ? 0 : -h);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? -WEXITSTATUS(status) : -100;
}

TEST(Lz32Prompt, RetryAndCancelOnAMissingFile)
{
    ScratchDir dir;
    dir.Write("THERE.DL_", Packed(TextLike(10)));
    std::string missing = dir.Win("DISK2.DL_");
    struct Case {
        const char* name;
        std::string path;
        const char* answers;
        INT result;
        int retries;
        int cancels;
    } cases[] = {
        {"cancel", missing, "c", LZERROR_BADINHANDLE, 0, 1},
        {"two retries then cancel", missing, "rrc", LZERROR_BADINHANDLE, 2, 1},
        {"answers run out", missing, "r", LZERROR_BADINHANDLE, 1, 1},
        {"file there: no prompt", dir.Win("THERE.DL_"), "c", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string log = dir.Host("boxes.log").string();
        unlink(log.c_str());
        EXPECT_EQ(OpenWithPromptInChild(c.path, c.answers, log), c.result) << c.name;
        std::string lines = dir.Read("boxes.log");
        EXPECT_EQ(test_terminal::CountOf(lines, "\"answer\":\"retry\""), c.retries)
            << c.name << lines;
        EXPECT_EQ(test_terminal::CountOf(lines, "\"answer\":\"cancel\""), c.cancels)
            << c.name << lines;
        EXPECT_EQ(test_terminal::CountOf(lines, "{\"kind\":\"prompt\""), c.retries + c.cancels)
            << c.name;
        if (c.cancels > 0) {
            EXPECT_NE(lines.find("DISK2.DL_\""), std::string::npos) << lines;
        }
    }
    EXPECT_FALSE(dir.Exists("DISK2.DL_"));
}

// Retry opens the file again: the prompt waits at the terminal while the
// file is put in place, and Enter, the default button, retries.
TEST(Lz32Prompt, RetryFindsTheFileInsertedMeanwhile)
{
    ScratchDir dir;
    std::string log = dir.Host("prompts.jsonl").string();
    test_terminal::TerminalChild child(test_terminal::Streams{true, true}, [&] {
        setenv("LSTINST_BOXLOG", log.c_str(), 1);
        return Open(dir.Win("LATE.DL_"), OF_PROMPT) >= 0 ? 0 : 1;
    });
    ASSERT_TRUE(child.Started());
    std::string drawn = child.WaitToSee("r = Retry, c = Cancel");
    dir.Write("LATE.DL_", Packed(TextLike(10)));
    child.Type("\n");
    test_terminal::TerminalChild::Result result = child.Wait();
    EXPECT_NE(drawn.find("LATE.DL_"), std::string::npos) << drawn;
    ASSERT_TRUE(result.exited) << result.screen;
    EXPECT_EQ(result.code, 0) << result.screen;
    std::string lines = dir.Read("prompts.jsonl");
    EXPECT_EQ(test_terminal::CountOf(lines, "\"answer\":\"retry\""), 1) << lines;
    EXPECT_EQ(test_terminal::CountOf(lines, "{\"kind\":\"prompt\""), 1) << lines;
}

}  // namespace
