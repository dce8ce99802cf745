// The names of one folder by their folded spelling: the folder index's
// table. A lookup asks for one or two of a folder's thousands of names, and
// the kernel's work between two lookups leaves none of them in the cache, so
// the table is laid out to be read with few cache misses: open addressing
// with linear probing over one array of slots (a slot's hash and the place of
// its name), and the names themselves in one array beside it.
#ifndef LSTINST_POSIX_FOLDER_NAMES_H
#define LSTINST_POSIX_FOLDER_NAMES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace layer {

struct FolderName {
    std::string folded;   // Windows-1252, upper-cased as CharUpperA does
    std::string onDisk;   // UTF-8, as the folder's listing spells it
    bool folder;          // a folder for certain, not a link nor of unknown type
    bool file;            // a regular file for certain, as the folder's listing said
    unsigned long filed;  // the order names were filed in: listing order, then as added
};

class FolderNames {
public:
    // A name filed under `folded`: the one spelled `preferred` if there is
    // one (names on disk may differ in letter case alone), else the one
    // filed first; NULL when there is none.
    const FolderName* FindFolded(const std::string& folded, const std::string& preferred) const;

    // What File did.
    enum class Filing {
        Unchanged,          // the name was filed so already
        Retyped,            // the name was filed, as a folder where it now is not, or not
        Added,              // the first name filed under its folding
        AddedBesideFolding  // filed beside another spelling of the same folding
    };

    // Files the name spelled `onDisk` under `folded` with its type, or gives
    // it the type where it is filed already.
    Filing File(const std::string& folded, const std::string& onDisk, bool folder, bool file);

    // Removes the name spelled `onDisk` filed under `folded`; false when it
    // was not filed. *wasFile gets whether it was filed as a regular file.
    bool Remove(const std::string& folded, const std::string& onDisk, bool* wasFile);

private:
    // Eight bytes, so that a table of 10,000 names has its slots in 256 KiB.
    struct Slot {
        uint32_t hash;   // of the folded name, cut to 32 bits: it also places the slot
        uint32_t place;  // the name's place in names_ plus one; 0 for a free slot
    };

    size_t Mask() const { return slots_.size() - 1; }
    // The slot that holds names_[place], which is filed.
    size_t SlotOf(size_t place) const;
    void Insert(uint32_t hash, uint32_t place);
    // The name spelled `onDisk` filed under `folded`, or whose folding has
    // `hash`; NULL when there is none.
    FolderName* Find(const std::string& folded, const std::string& onDisk);
    FolderName* Find(uint32_t hash, const std::string& onDisk);
    void Grow();
    void FreeSlot(size_t at);

    std::vector<Slot> slots_;  // a power of two long, at most half in use
    std::vector<FolderName> names_;
    unsigned long filed_ = 0;
};

}  // namespace layer

#endif
