// The list file: its text-mode line reader on the fuzzer's bytes as a file,
// and the entry splitter, header test and extractor test on every line it
// delivers and on the whole input as one line.
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "fuzz_target.h"
#include "listfile/list_entry.h"
#include "listfile/list_file.h"

namespace {

// The widths the passes use (Files and MFCDLL) and a short one that refuses
// most names.
const int kWidths[] = {256, MAX_PATH, 13};

// Splits `line` into fields allocated to their exact width, so that a write
// past a field is an overflow AddressSanitizer sees.
void CheckEntry(const char* line)
{
    for (int width : kWidths) {
        std::unique_ptr<CHAR[]> source(new CHAR[width]);
        std::unique_ptr<CHAR[]> target(new CHAR[width]);
        if (!ParseListEntry(line, source.get(), target.get(), width))
            continue;
        FUZZ_CHECK(memchr(source.get(), '\0', width) != nullptr, "source field not terminated");
        FUZZ_CHECK(memchr(target.get(), '\0', width) != nullptr, "target field not terminated");
        for (const CHAR* c = source.get(); *c != '\0'; ++c)
            FUZZ_CHECK(!(*c >= 'a' && *c <= 'z'), "source name not upper-cased");
        IsExtractorEntry(source.get());
    }
    IsHeaderLine(line, "[Files]");
    IsHeaderLine(line, "[MFCDLL]");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Drive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("LIST.LST", data, size);
    ListFile list;
    FUZZ_CHECK(OpenListFile(list, fuzz::Drive().Win("LIST.LST").c_str()),
               "list file does not open");
    CHAR line[MAX_PATH];
    size_t lines = 0;
    while (ReadListLine(list, line)) {
        FUZZ_CHECK(++lines <= size, "more lines than bytes");
        size_t length = strnlen(line, MAX_PATH);
        FUZZ_CHECK(length > 0 && length < MAX_PATH, "line empty or not terminated");
        FUZZ_CHECK(memchr(line, '\n', length) == nullptr, "line keeps a line feed");
        FUZZ_CHECK(memchr(line, 0x1A, length) == nullptr, "line runs past Ctrl-Z");
        CheckEntry(line);
    }
    FUZZ_CHECK(ReadListLine(list, line) == 0, "the end is not final");
    CloseListFile(list);

    // Lines longer than the reader's pieces, straight to the splitter.
    std::unique_ptr<char[]> whole(new char[size + 1]);
    memcpy(whole.get(), data, size);
    whole[size] = '\0';
    CheckEntry(whole.get());
    return 0;
}
