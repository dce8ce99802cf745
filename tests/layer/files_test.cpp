// CreateFileA, ReadFile, WriteFile, read-only files, DeleteFileA and
// CopyFileA, with the error codes a Win32 program sees.
#include "layer_test_support.h"

namespace {

using layer_test::File;
using layer_test::IsReadOnly;
using layer_test::ScratchDir;

// Reads from the handle's current position, so a caller at the start of the file gets all of it. A
// failed read ends the loop just as the end of the file does and gives a short string, so callers
// compare the result with the bytes they expect.
std::string ReadAll(HANDLE file)
{
    std::string bytes;
    // Smaller than the larger test data on purpose: 5000 bytes take fifty full reads, each of
    // which must go on where the last one stopped, and one more that gets 0.
    char block[100];
    DWORD got;
    while (ReadFile(file, block, sizeof(block), &got, nullptr) && got > 0)
        bytes.append(block, got);
    return bytes;
}

// Bytes of every value, longer than one copy buffer.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // Since 7 is odd, each run of 256 bytes holds every value once. The i / 256 term shifts the
    // next run by one: byte 0 is 0, byte 256 is 1793 cut to 1. A run of 256 written twice or left
    // out therefore shows up in a comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char)(i * 7 + i / 256);
    return bytes;
}

TEST(OpenFile, DispositionsAndTheirErrors)
{
    // What stands at the name before the call: nothing, a file holding "old", or a path whose
    // folder does not exist.
    enum Before { Missing, Present, NoFolder };
    struct Case {
        DWORD disposition;
        Before before;
        bool opens;
        // Checked after successful opens too: CREATE_ALWAYS and OPEN_ALWAYS succeed over a present
        // file and still report ERROR_ALREADY_EXISTS, which is how a program learns that the file
        // was there.
        DWORD error;               // GetLastError after the call
        // An empty string means that the file exists with no bytes, as after a truncation.
        const char* contentAfter;  // nullptr: no file
    } cases[] = {
        {CREATE_NEW, Missing, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, Present, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, Missing, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, Present, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, Missing, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, Present, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, Missing, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, Present, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, Missing, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, Present, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, NoFolder, false, ERROR_PATH_NOT_FOUND, nullptr},
        {CREATE_ALWAYS, NoFolder, false, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << ", before " << c.before);
        // A new folder for each case, so that a file made by one disposition is not there for the
        // next.
        ScratchDir dir;
        if (c.before == Present)
            dir.Write("f.bin", "old");
        std::string name = c.before == NoFolder ? "absent\\f.bin" : "f.bin";
        {
            // A stale value that no case expects: the ERROR_SUCCESS rows pass only if the open
            // itself resets the last error.
            SetLastError(12345);
            File file(dir.Win(name), GENERIC_READ | GENERIC_WRITE, c.disposition);
            EXPECT_EQ(file.ok(), c.opens);
            EXPECT_EQ(file.error(), c.error);
        }
        if (c.contentAfter == nullptr)
            EXPECT_FALSE(dir.Exists("f.bin"));
        else
            EXPECT_EQ(dir.Read("f.bin"), c.contentAfter);
    }
}

TEST(OpenFile, WrittenBytesReadBackAndEndOfFileIsNoError)
{
    ScratchDir dir;
    const std::string bytes = Pattern(5000);
    {
        File out(dir.Win("data.bin"), GENERIC_WRITE, CREATE_NEW);
        ASSERT_TRUE(out.ok());
        DWORD put = 0;
        ASSERT_TRUE(WriteFile(out.handle(), bytes.data(), (DWORD)bytes.size(), &put, nullptr));
        EXPECT_EQ(put, bytes.size());
        // A write of no bytes succeeds and must still store its count: put holds 5000 from the
        // write before, so a call that left it alone would fail the next check.
        ASSERT_TRUE(WriteFile(out.handle(), "", 0, &put, nullptr));
        EXPECT_EQ(put, 0u);
    }
    EXPECT_EQ(dir.Read("data.bin"), bytes);

    File in(dir.Win("data.bin"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(in.ok());
    // Starts at a value that is not zero, so that the check shows the call has written the high
    // half of the size.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(in.handle(), &high), bytes.size());
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(ReadAll(in.handle()), bytes);
    char byte;
    // ReadAll has left the position at the end but cannot tell the end from an error. This read
    // does: it must return TRUE and replace the 99 with 0.
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(in.handle(), &byte, 1, &got, nullptr));
    EXPECT_EQ(got, 0u);
}

TEST(OpenFile, DirectoryIsNoFile)
{
    ScratchDir dir;
    dir.MakeSubdir("folder");
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS}) {
        File file(dir.Win("folder"), GENERIC_READ, disposition);
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(file.error(), (DWORD)ERROR_ACCESS_DENIED);
    }
    // DeleteFileA is for files alone, so the folder has to survive the call.
    EXPECT_FALSE(DeleteFileA(dir.Win("folder").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Host("folder")));
}

TEST(CloseFile, AHandleClosesOnce)
{
    ScratchDir dir;
    HANDLE file = CreateFileA(dir.Win("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    DWORD put;
    // The closed handle's value is used again on purpose: the write must be refused by the handle
    // check.
    EXPECT_FALSE(WriteFile(file, "x", 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// ---- Read-only files ------------------------------------------------------

class ReadOnlyFile : public testing::Test {
protected:
    ReadOnlyFile()
    {
        // Both files are written before SetUp sets the attribute, which would stand in the way of
        // writing ro.txt.
        dir_.Write("ro.txt", "keep");
        dir_.Write("src.txt", "new");
        path_ = dir_.Win("ro.txt");
    }
    // The assertions are here and not in the constructor because ASSERT_TRUE returns from its
    // function, which a constructor does not allow. If one fails, the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(IsReadOnly(path_));
    }
    ScratchDir dir_;
    std::string path_;
};

TEST_F(ReadOnlyFile, AttributeComesAndGoes)
{
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(IsReadOnly(path_));
    // Opening for writing shows that the protection itself is gone, not just the reported bit.
    File writer(path_, GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_TRUE(writer.ok());
    // INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit among them, so a caller must
    // compare with it before testing single bits.
    EXPECT_EQ(GetFileAttributesA(dir_.Win("absent").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(SetFileAttributesA(dir_.Win("absent").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(ReadOnlyFile, StillReadable)
{
    File reader(path_, GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(ReadAll(reader.handle()), "keep");
}

TEST_F(ReadOnlyFile, RefusesDeleting)
{
    EXPECT_FALSE(DeleteFileA(path_.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_TRUE(dir_.Exists("ro.txt"));
}

TEST_F(ReadOnlyFile, RefusesWritingTruncatingAndCopyingOnto)
{
    LAYER_SKIP_IF_WINE_ROOT();
    // Each row asks for write access. The last two would also empty the file, so the refusal has
    // to come before any truncation; the "keep" check after the loop proves it.
    struct Case {
        DWORD access;
        DWORD disposition;
    } opens[] = {
        {GENERIC_WRITE, OPEN_EXISTING},
        {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {GENERIC_WRITE, CREATE_ALWAYS},
        {GENERIC_WRITE, TRUNCATE_EXISTING},
    };
    for (const Case& c : opens) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition);
        File file(path_, c.access, c.disposition);
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(file.error(), (DWORD)ERROR_ACCESS_DENIED);
    }
    // FALSE allows overwriting, so the attribute is the cause of this failure and not the target's
    // existence.
    EXPECT_FALSE(CopyFileA(dir_.Win("src.txt").c_str(), path_.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(dir_.Read("ro.txt"), "keep");
    EXPECT_TRUE(IsReadOnly(path_));
}

TEST_F(ReadOnlyFile, DeletableOnceNormal)
{
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(path_.c_str()));
    EXPECT_FALSE(dir_.Exists("ro.txt"));
    // The second delete tells a missing file from a protected one: the error is now
    // ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteFileA(path_.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(OpenFile, ReadOnlyAttributeOnCreation)
{
    ScratchDir dir;
    {
        // The attribute binds later opens; the handle that created the file keeps its write access
        // until it is closed.
        File created(dir.Win("ro.new"), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
        ASSERT_TRUE(created.ok());
        DWORD put;
        EXPECT_TRUE(WriteFile(created.handle(), "abc", 3, &put, nullptr));  // the creator may
    }
    EXPECT_EQ(dir.Read("ro.new"), "abc");
    EXPECT_TRUE(IsReadOnly(dir.Win("ro.new")));
}

// ---- CopyFileA --------------------------------------------------------------

TEST(FileCopy, CopiesEveryByteAndOverwrites)
{
    ScratchDir dir;
    // Long enough to need many blocks, and no multiple of 4096, so a short last block is likely to
    // be copied too.
    const std::string bytes = Pattern(200000);
    dir.Write("src.bin", bytes);
    dir.Write("dst.bin", std::string(300000, 'x'));  // longer: must end up cut
    ASSERT_TRUE(CopyFileA(dir.Win("src.bin").c_str(), dir.Win("dst.bin").c_str(), FALSE));
    EXPECT_EQ(dir.Read("dst.bin"), bytes);
    // TRUE refuses only a target that exists, so a copy to a free name goes through.
    ASSERT_TRUE(CopyFileA(dir.Win("src.bin").c_str(), dir.Win("new.bin").c_str(), TRUE));
    EXPECT_EQ(dir.Read("new.bin"), bytes);
    EXPECT_EQ(dir.Read("src.bin"), bytes);
}

TEST(FileCopy, CopyOfAReadOnlyFileIsReadOnly)
{
    ScratchDir dir;
    dir.Write("src.bin", "data");
    ASSERT_TRUE(SetFileAttributesA(dir.Win("src.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileA(dir.Win("src.bin").c_str(), dir.Win("copy.bin").c_str(), FALSE));
    EXPECT_EQ(dir.Read("copy.bin"), "data");
    EXPECT_TRUE(IsReadOnly(dir.Win("copy.bin")));
}

// Over a file that is there, the copy takes the data, the write time and the
// source's attributes, as Windows documents CopyFile ("File attributes for
// the existing file are copied to the new file"); Wine keeps the target's
// own (measured), which README's "Where the builds differ" records.
TEST(FileCopy, OverAnExistingFileTheTargetTakesTheSourcesAttributes)
{
    ScratchDir dir;
    dir.Write("src.bin", "new data");
    dir.Write("dst.bin", "old");
    ASSERT_TRUE(SetFileAttributesA(dir.Win("src.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileA(dir.Win("src.bin").c_str(), dir.Win("dst.bin").c_str(), FALSE));
    EXPECT_EQ(dir.Read("dst.bin"), "new data");
    // The expectation turns with the platform: read-only everywhere but under Wine, where the
    // target stays writable.
    EXPECT_EQ(IsReadOnly(dir.Win("dst.bin")), !layer_test::UnderWine());
    EXPECT_TRUE(IsReadOnly(dir.Win("src.bin")));
    SetFileAttributesA(dir.Win("src.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(dir.Win("dst.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileCopy, FailuresLeaveTheTargetAlone)
{
    // Each row has one cause of failure. The "folder" rows pass FALSE, so their refusal comes from
    // the folder and not from the ban on overwriting.
    struct Case {
        const char* source;
        const char* target;
        BOOL failIfExists;
        DWORD error;
    } cases[] = {
        {"absent.bin", "new.bin", FALSE, ERROR_FILE_NOT_FOUND},
        {"absent\\src.bin", "new.bin", FALSE, ERROR_PATH_NOT_FOUND},
        {"src.bin", "absent\\new.bin", FALSE, ERROR_PATH_NOT_FOUND},
        {"src.bin", "old.bin", TRUE, ERROR_FILE_EXISTS},
        {"src.bin", "folder", FALSE, ERROR_ACCESS_DENIED},
        {"folder", "new.bin", FALSE, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        ScratchDir dir;
        dir.Write("src.bin", "new");
        dir.Write("old.bin", "old");
        dir.MakeSubdir("folder");
        EXPECT_FALSE(
            CopyFileA(dir.Win(c.source).c_str(), dir.Win(c.target).c_str(), c.failIfExists));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(dir.Read("old.bin"), "old");
        // Holds for each row: a copy that fails must not leave an empty or partial target behind.
        EXPECT_FALSE(dir.Exists("new.bin"));
        EXPECT_TRUE(std::filesystem::is_directory(dir.Host("folder")));
    }
}

TEST(FileCopy, OntoItselfFailsAndKeepsTheData)
{
    ScratchDir dir;
    dir.Write("self.bin", "data");
    // The names differ in letter case alone, so comparing the strings would not show that they are
    // one file. Emptying the target before reading the source would lose the four bytes.
    EXPECT_FALSE(CopyFileA(dir.Win("self.bin").c_str(), dir.Win("SELF.BIN").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(dir.Read("self.bin"), "data");
}

}  // namespace
