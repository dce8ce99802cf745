/*
 * Splits a medium's files across floppy disks and writes the disk images. The split is greedy:
 * files are laid in order onto the current disk, counting both clusters and root folder entries,
 * and a file that does not fit opens the next disk. An archive may not open a disk, so a later
 * file of another kind is pulled ahead of it to do so. File sizes must be known before the layout;
 * images are made by the mtools programs.
 */
#include "floppy_layout.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "medium_names.h"
#include "run_program.h"

namespace {

struct Disk {
    uint64_t clusters = 0;
    unsigned entries = 1;  // the volume label
};

// Both limits count: many small files can fill the root folder while clusters are still free.
bool Fits(const Disk& disk, const MediumFile& file, const FloppyFormat& format)
{
    return disk.clusters + FloppyClusters(file.size, format) <= format.clusters &&
           disk.entries + RootEntriesFor(file.name) <= format.rootEntries;
}

void Put(Disk& disk, const MediumFile& file, const FloppyFormat& format)
{
    disk.clusters += FloppyClusters(file.size, format);
    disk.entries += RootEntriesFor(file.name);
}

}  // namespace

// `files` changes only on success; `disk` may be left partly filled on failure. On success the two
// have the same length, and disk[i] belongs to files[i].
bool LayOutDisks(std::vector<MediumFile>& files, const FloppyFormat& format, std::vector<int>& disk,
                 std::string& error)
{
    // The [Files] archives go before its other files, so that each can be
    // preceded on a new disk by one of those.
    std::vector<MediumFile> first, queue;
    for (MediumSection section : {MediumSection::None, MediumSection::MfcDll, MediumSection::Files})
        for (int archives = 1; archives >= 0; --archives)
            for (const MediumFile& file : files)
                if (file.section == section &&
                    (file.kind == MediumKind::Archive) == (archives == 1))
                    (section == MediumSection::None ? first : queue).push_back(file);
    // Checked up front because the loop below puts a file on a new disk without calling Fits
    // again.
    for (const MediumFile& file : queue) {
        Disk empty;
        if (!Fits(empty, file, format)) {
            error = AnsiToUtf8(file.name) + " (" + std::to_string(file.size) +
                    " bytes) is larger than one disk: the tool cannot span a file";
            return false;
        }
    }

    std::vector<MediumFile> laid;
    disk.clear();
    Disk current;
    for (const MediumFile& file : first) {
        if (!Fits(current, file, format)) {
            error = "disk 1 cannot hold the tool, SETUP.LST, the extractor and the run-time DLLs";
            return false;
        }
        Put(current, file, format);
        laid.push_back(file);
        disk.push_back(1);
    }
    int number = 1;
    bool startDisk = false;  // the next file starts a new disk
    while (!queue.empty()) {
        // `startDisk` overrides the fit test: a file pulled ahead may be small enough for the
        // current disk, but has to open the next one.
        if (!startDisk && Fits(current, queue.front(), format)) {
            Put(current, queue.front(), format);
        } else if (queue.front().kind != MediumKind::Archive) {
            current = Disk();
            Put(current, queue.front(), format);
            ++number;
            startDisk = false;
        } else {
            // With A2 not fitting, a queue of A2, A3, F1, F2 becomes F1, A2, A3, F2: F1 opens the
            // new disk and A2 is then tried there. The search starts at 1 because the front is
            // itself an archive.
            size_t next = 1;
            while (next < queue.size() && queue[next].kind == MediumKind::Archive)
                ++next;
            if (next == queue.size()) {
                error = AnsiToUtf8(queue.front().name) + " would start disk " +
                        std::to_string(number + 1) +
                        ", but the tool asks for the next disk only for a file that LZ32 opens";
                return false;
            }
            // That file starts the next disk, and the archive follows it.
            MediumFile moved = queue[next];
            queue.erase(queue.begin() + (long)next);
            queue.insert(queue.begin(), moved);
            startDisk = true;
            continue;
        }
        laid.push_back(queue.front());
        disk.push_back(number);
        queue.erase(queue.begin());
    }
    files = laid;
    return true;
}

bool WriteFloppyImage(const FloppyFormat& format, const std::string& label,
                      const std::vector<std::string>& paths, const std::string& image)
{
    // Makes the mtools programs skip most of their sanity checks; it must be set before they run.
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    if (!RunProgram({"mformat", "-C", "-f", std::to_string(format.mformatSize), "-v", label, "-i",
                     image, "::"}))
        return false;
    std::vector<std::string> copy = {"mcopy", "-i", image};
    copy.insert(copy.end(), paths.begin(), paths.end());
    copy.push_back("::/");
    // With no paths the formatted, empty image is the result; mcopy would have no source to copy.
    return paths.empty() || RunProgram(copy);
}
