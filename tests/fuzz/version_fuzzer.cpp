// PE version resources: the resource finder on the fuzzer's bytes as a file,
// then the version library (GetFileVersionInfoSizeA, GetFileVersionInfoA,
// VerQueryValueA "\") on the same file, into blocks of the exact size asked
// for and into cut blocks.
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "fuzz_target.h"
#include "platform/platform.h"
#include "platform/posix/version_pe.h"

namespace {

// Copies the resource into a block of exactly `length` bytes and asks for
// its fixed record, which, when there is one, must lie inside the block.
void QueryBlock(const std::string& path, DWORD length, bool mustCopy)
{
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
    BOOL copied = GetFileVersionInfoA(path.c_str(), 0, length, block.get());
    FUZZ_CHECK(copied || !mustCopy, "GetFileVersionInfoA refused the size it was told");
    if (!copied)
        return;
    LPVOID record = nullptr;
    UINT recordLength = 0;
    if (!VerQueryValueA(block.get(), "\\", &record, &recordLength)) {
        FUZZ_CHECK(recordLength == 0, "a refused query gives a length");
        return;
    }
    const uint8_t* at = (const uint8_t*)record;
    FUZZ_CHECK(at >= block.get() && at <= block.get() + length, "record outside the block");
    FUZZ_CHECK(recordLength >= sizeof(VS_FIXEDFILEINFO), "record shorter than VS_FIXEDFILEINFO");
    FUZZ_CHECK(recordLength <= (size_t)(block.get() + length - at), "record runs past the block");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Drive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("FUZZ.DLL", data, size);

    int fd = open(fuzz::Drive().Host("FUZZ.DLL").c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "the input file does not open");
    layer::PeResourceSpan span = {0, 0};
    DWORD error = 0;
    bool found = layer::FindPeVersionResource(fd, &span, &error);
    close(fd);
    if (found)
        FUZZ_CHECK(span.fileOffset <= size && span.size <= size - span.fileOffset,
                   "resource span outside the file");
    else
        FUZZ_CHECK(error != ERROR_SUCCESS, "a failure without an error code");

    const std::string path = fuzz::Drive().Win("FUZZ.DLL");
    DWORD handle = 1;
    DWORD length = GetFileVersionInfoSizeA(path.c_str(), &handle);
    FUZZ_CHECK(handle == 0, "the handle is always 0");
    FUZZ_CHECK(length == (found && span.size >= 6 ? span.size : 0),
               "size differs from the resource found");
    if (length == 0)
        return 0;

    QueryBlock(path, length, true);
    // A block too small for the whole resource: the copy is cut, and the
    // query must stay inside what was copied.
    DWORD cut = 6 + (DWORD)(data[size / 2] * 7u) % length;
    if (cut < length)
        QueryBlock(path, cut, true);
    return 0;
}
