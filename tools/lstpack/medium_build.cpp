/*
 * Writes the files of a planned medium into a host folder, each in the way its kind calls for:
 * packed, copied, stripped, generated or archived. WriteMediumFiles goes first and records the
 * size each file has on disk, which the floppy layout needs. As the layout may reorder the files,
 * WriteMediumList can then write the list again from the new order.
 */
#include "medium_build.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "medium_names.h"
#include "run_program.h"
#include "szdd_file.h"

namespace {

// Returns false so that callers can report and fail in one expression, as in `ok || Fail(...)`.
bool Fail(const std::string& what)
{
    fprintf(stderr, "lstpack medium: %s\n", what.c_str());
    return false;
}

bool CopyHostFile(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (in == NULL)
        return Fail("cannot read " + from + ": " + strerror(errno));
    FILE* out = fopen(to.c_str(), "wb");
    if (out == NULL) {
        fclose(in);
        return Fail("cannot write " + to + ": " + strerror(errno));
    }
    char block[65536];
    bool ok = true;
    size_t got;
    while (ok && (got = fread(block, 1, sizeof(block), in)) > 0)
        ok = fwrite(block, 1, got, out) == got;
    // Has to be asked before fclose, after which the stream may not be used.
    bool readError = ferror(in) != 0;
    fclose(in);
    // fclose comes first in the expression so that it runs even after a failed write. Its result
    // counts, since buffered data may reach the disk only here.
    ok = fclose(out) == 0 && ok;
    if (readError)
        return Fail("cannot read " + from);
    return ok || Fail("cannot write " + to + ": " + strerror(errno));
}

// A copy of a program without its symbols: strip (or $LSTPACK_STRIP).
bool StripHostFile(const std::string& from, const std::string& to)
{
    const char* strip = getenv("LSTPACK_STRIP");
    // An empty LSTPACK_STRIP counts as unset. With -o the source program itself stays unchanged.
    return RunProgram(
        {strip != NULL && *strip != '\0' ? strip : "strip", "--strip-all", "-o", to, from});
}

bool WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the CR LF pairs as they were built.
    FILE* out = fopen(path.c_str(), "wb");
    if (out == NULL)
        return Fail("cannot write " + path + ": " + strerror(errno));
    bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = fclose(out) == 0 && ok;
    return ok || Fail("cannot write " + path + ": " + strerror(errno));
}

bool WriteOne(const MediumFile& file, const std::string& title, bool stripTool,
              const std::vector<MediumFile>& all, const std::string& path)
{
    switch (file.kind) {
    // Force is on, so a source that is already SZDD is packed once more instead of refused.
    case MediumKind::Packed: return PackSzddFile(file.source, path, file.missing, true);
    case MediumKind::Copied:
    case MediumKind::Extractor: return CopyHostFile(file.source, path);
    case MediumKind::Tool:
        return stripTool ? StripHostFile(file.source, path) : CopyHostFile(file.source, path);
    case MediumKind::List: return WriteText(path, MediumListText(all, title));
    case MediumKind::Archive: {
        std::string error;
        return WriteLszArchive(file.members, path, error) || Fail(error);
    }
    }
    return false;
}

}  // namespace

std::string MediumListText(const std::vector<MediumFile>& files, const std::string& title)
{
    std::string text = "[Params]\r\nTitle=" + title + "\r\n[Files]\r\n";
    // Collected apart because [MFCDLL] follows [Files], while one pass meets the entries of both
    // in any order.
    std::string mfcdll;
    for (const MediumFile& file : files) {
        // An archive's line ends after "=1"; other files add a blank and their target. Files of
        // section None get no line at all.
        std::string line =
            file.name + (file.kind == MediumKind::Archive ? "=1" : "=1 " + file.target);
        if (file.section == MediumSection::Files)
            text += line + "\r\n";
        else if (file.section == MediumSection::MfcDll)
            mfcdll += line + "\r\n";
    }
    return text + "[MFCDLL]\r\n" + mfcdll;
}

bool WriteMediumList(const std::vector<MediumFile>& files, const std::string& title,
                     const std::string& dir)
{
    // Reordering entries leaves the length of the text the same, so the size recorded for
    // SETUP.LST still holds.
    return WriteText(dir + "/SETUP.LST", MediumListText(files, title));
}

bool WriteMediumFiles(std::vector<MediumFile>& files, const std::string& title, bool stripTool,
                      const std::string& dir)
{
    for (MediumFile& file : files) {
        // The host file name is UTF-8, while the list keeps the ANSI bytes of file.name.
        std::string path = dir + "/" + AnsiToUtf8(file.name);
        if (!WriteOne(file, title, stripTool, files, path))
            return false;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return Fail("cannot read " + path);
        // Taken from the written file, as packing, stripping and archiving make it differ from the
        // source's size.
        file.size = (uint64_t)st.st_size;
    }
    return true;
}
