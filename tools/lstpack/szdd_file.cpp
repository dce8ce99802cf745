/*
 * Streams one input through the SZDD packer into a scratch file, which takes the target's place
 * only after everything has succeeded. PackSzddFile lends SzddPackData two callbacks, ReadInput
 * and WriteOutput, with Input and Output as their contexts. The callbacks can report only that
 * they failed, so each leaves its errno in its context for the message printed at the end. The
 * header goes out twice, because the input's length is known only when the packing is done.
 */
#include "szdd_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "szdd_pack.h"
#include "whole_file.h"

namespace {

struct Input {
    FILE* file;
    int error;  // errno of a failed read
    // The first bytes, read ahead to look for a signature (a pipe cannot be
    // read twice), handed out before the rest of the file.
    uint8_t head[SZDD_SIGNATURE_SIZE];
    size_t headSize;
    size_t headUsed;
};

long ReadInput(void* context, uint8_t* buffer, size_t size)
{
    auto* in = (Input*)context;
    // The bytes read ahead go out first, and a call that returns some of them does not touch the
    // file. Such a short count is fine: the packer asks again until its buffer is full or it gets
    // 0.
    if (in->headUsed < in->headSize) {
        size_t n = in->headSize - in->headUsed;
        if (n > size)
            n = size;
        memcpy(buffer, in->head + in->headUsed, n);
        in->headUsed += n;
        return (long)n;
    }
    size_t got = fread(buffer, 1, size, in->file);
    // fread gives 0 both at the end and on an error; ferror tells them apart.
    if (got == 0 && ferror(in->file)) {
        in->error = errno;
        return -1;
    }
    return (long)got;
}

struct Output {
    FILE* file;
    int error;  // errno of a failed write
};

bool WriteOutput(void* context, const uint8_t* buffer, size_t size)
{
    auto* out = (Output*)context;
    if (fwrite(buffer, 1, size, out->file) == size)
        return true;
    out->error = errno;
    return false;
}

// The input's size when it is a regular file; false for pipes and devices,
// whose length is known only once they are read to the end.
bool RegularFileSize(FILE* file, uint64_t* size)
{
#ifdef _WIN32
    struct _stati64 st;
    if (_fstati64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return false;
#else
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#endif
    *size = (uint64_t)st.st_size;
    return true;
}

}  // namespace

bool PackSzddFile(const std::string& path, const std::string& target, uint8_t missing, bool force)
{
    Input in = {fopen(path.c_str(), "rb"), 0, {}, 0, 0};
    if (in.file == NULL) {
        fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    in.headSize = fread(in.head, 1, sizeof(in.head), in.file);
    // An input shorter than the signature, even an empty one, is no error and is packed like any
    // other.
    if (in.headSize < sizeof(in.head) && ferror(in.file)) {
        fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(errno));
        fclose(in.file);
        return false;
    }
    if (!force && ReadSzddHeader(in.head, in.headSize).signature) {
        fprintf(stderr, "lstpack: %s is already packed (SZDD); --force packs it again\n",
                path.c_str());
        fclose(in.file);
        return false;
    }
    uint64_t size = 0;
    // This spares packing a file that cannot fit. A pipe, or a file that grows meanwhile, is
    // caught by the packer's own count, which ends in TooLarge.
    if (RegularFileSize(in.file, &size) && size > 0xFFFFFFFFu) {
        fprintf(stderr, "lstpack: %s is too large for SZDD (4 GiB at most)\n", path.c_str());
        fclose(in.file);
        return false;
    }
    std::string scratch;
    Output out = {CreateScratchFile(target, &scratch), 0};
    if (out.file == NULL) {
        fprintf(stderr, "lstpack: cannot write %s: %s\n", target.c_str(), strerror(errno));
        fclose(in.file);
        return false;
    }
    uint8_t header[SZDD_HEADER_SIZE];
    // A length of 0 holds the header's place until the real one is known.
    WriteSzddHeader(missing, 0, header);
    uint64_t length = 0;
    // This value stands when the header cannot be written, since the packer is then never called.
    SzddPackResult result = SzddPackResult::WriteFailed;
    if (WriteOutput(&out, header, sizeof(header)))
        result = SzddPackData(ReadInput, &in, WriteOutput, &out, &length);
    if (result == SzddPackResult::Ok) {
        // Ok means the packer counted at most 0xFFFFFFFF bytes, so the cast loses nothing.
        WriteSzddHeader(missing, (uint32_t)length, header);
        if (fseek(out.file, 0, SEEK_SET) != 0) {
            out.error = errno;
            result = SzddPackResult::WriteFailed;
        } else if (!WriteOutput(&out, header, sizeof(header))) {
            result = SzddPackResult::WriteFailed;
        }
    }
    // The file is closed whatever the result, but a failed close counts only when nothing failed
    // earlier, so that the first error is the one reported.
    if (!CloseScratchFile(out.file) && result == SzddPackResult::Ok) {
        result = SzddPackResult::WriteFailed;
        out.error = errno;
    }
    fclose(in.file);
    if (result == SzddPackResult::Ok && !ReplaceFile(scratch, target)) {
        result = SzddPackResult::WriteFailed;
        out.error = errno;
    }
    if (result == SzddPackResult::Ok)
        return true;
    remove(scratch.c_str());
    switch (result) {
    case SzddPackResult::ReadFailed:
        fprintf(stderr, "lstpack: cannot read %s: %s\n", path.c_str(), strerror(in.error));
        break;
    case SzddPackResult::TooLarge:
        fprintf(stderr, "lstpack: %s is too large for SZDD (4 GiB at most)\n", path.c_str());
        break;
    case SzddPackResult::NoMemory:
        fprintf(stderr, "lstpack: out of memory packing %s\n", path.c_str());
        break;
    default:
        fprintf(stderr, "lstpack: cannot write %s: %s\n", target.c_str(), strerror(out.error));
        break;
    }
    return false;
}
