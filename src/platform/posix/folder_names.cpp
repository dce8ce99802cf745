/*
 * Keeps names in a dense array and finds them through a separate array of hash slots, probed
 * linearly from the slot that the hash's low bits select. Filing, lookup and removal walk the same
 * chains, which end at a free slot, so the table must never fill up. Slots refer to names by
 * one-based place, so moving a name means updating its slot.
 */
#include "platform/posix/folder_names.h"

#include <functional>

namespace layer {
namespace {

uint32_t HashOf(const std::string& folded)
{
    return (uint32_t)std::hash<std::string>()(folded);
}

}  // namespace

FolderName* FolderNames::Find(const std::string& folded, const std::string& onDisk)
{
    // With no slots, Mask() would wrap to the largest size_t and the probe would index an empty
    // vector.
    return slots_.empty() ? NULL : Find(HashOf(folded), onDisk);
}

FolderName* FolderNames::Find(uint32_t hash, const std::string& onDisk)
{
    for (size_t at = hash & Mask(); slots_[at].place != 0; at = (at + 1) & Mask()) {
        FolderName& name = names_[slots_[at].place - 1];
        if (slots_[at].hash == hash && name.onDisk == onDisk)  // one spelling, one folding
            return &name;
    }
    return NULL;
}

// The pointer returned goes into names_, so a later File or Remove can invalidate it.
const FolderName* FolderNames::FindFolded(const std::string& folded,
                                          const std::string& preferred) const
{
    if (slots_.empty())
        return NULL;
    uint32_t hash = HashOf(folded);
    const FolderName* chosen = NULL;
    for (size_t at = hash & Mask(); slots_[at].place != 0; at = (at + 1) & Mask()) {
        const FolderName& name = names_[slots_[at].place - 1];
        if (slots_[at].hash != hash || name.folded != folded)
            continue;
        if (name.onDisk == preferred)
            return &name;
        // Array order can't stand in for filing order, since Remove moves the last name into
        // earlier places.
        if (chosen == NULL || name.filed < chosen->filed)
            chosen = &name;
    }
    return chosen;
}

FolderNames::Filing FolderNames::File(const std::string& folded, const std::string& onDisk,
                                      bool folder, bool file)
{
    // Growing comes before the probe because it changes Mask() and every slot's position. With 16
    // slots the eighth name still fits (8 * 2 = 16), while the ninth gives 18 and doubles the
    // table.
    if ((names_.size() + 1) * 2 > slots_.size())
        Grow();
    uint32_t hash = HashOf(folded);
    bool sameFolding = false;
    size_t at = hash & Mask();
    for (; slots_[at].place != 0; at = (at + 1) & Mask()) {
        FolderName& name = names_[slots_[at].place - 1];
        if (slots_[at].hash != hash || name.folded != folded)
            continue;
        if (name.onDisk != onDisk) {
            sameFolding = true;
            continue;
        }
        bool retyped = name.folder != folder;
        name.folder = folder;
        name.file = file;
        return retyped ? Filing::Retyped : Filing::Unchanged;
    }
    names_.push_back(FolderName{folded, onDisk, folder, file, ++filed_});
    // The probe stopped at this free slot, and the size after push_back is the new name's
    // one-based place.
    slots_[at] = Slot{hash, (uint32_t)names_.size()};
    return sameFolding ? Filing::AddedBesideFolding : Filing::Added;
}

bool FolderNames::Remove(const std::string& folded, const std::string& onDisk, bool* wasFile)
{
    FolderName* name = Find(folded, onDisk);
    if (name == NULL)
        return false;
    *wasFile = name->file;
    size_t place = (size_t)(name - names_.data()) + 1;
    FreeSlot(SlotOf(place));
    // The last name moves into the place left free, so that names_ has no gaps.
    size_t last = names_.size();
    if (place != last) {
        // SlotOf runs after FreeSlot, which may have shifted this slot, and before the move,
        // because it hashes the last name's folded text.
        slots_[SlotOf(last)].place = (uint32_t)place;
        names_[place - 1] = std::move(names_.back());
    }
    names_.pop_back();
    return true;
}

size_t FolderNames::SlotOf(size_t place) const
{
    size_t at = HashOf(names_[place - 1].folded) & Mask();
    while (slots_[at].place != place)
        at = (at + 1) & Mask();
    return at;
}

void FolderNames::Insert(uint32_t hash, uint32_t place)
{
    size_t at = hash & Mask();
    while (slots_[at].place != 0)
        at = (at + 1) & Mask();
    slots_[at] = Slot{hash, place};
}

void FolderNames::Grow()
{
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{0, 0});
    // Stored hashes suffice to place the slots again, without reading the names.
    for (const Slot& slot : old) {
        if (slot.place != 0)
            Insert(slot.hash, slot.place);
    }
}

// A lookup walks from a hash's first slot to the next free one, so freeing a
// slot would cut off the slots after it that were placed past it: each is
// moved back into the gap when the gap lies between its first slot and it.
void FolderNames::FreeSlot(size_t at)
{
    size_t gap = at;
    for (size_t next = (gap + 1) & Mask(); slots_[next].place != 0; next = (next + 1) & Mask()) {
        // Distances are masked so that they hold across the array's end. With the gap at 3, an
        // entry at 4 whose first slot is 2 has distances 2 and 1 and moves; one whose first slot
        // is 4 has 0 and 1 and stays.
        size_t fromFirst = (next - (slots_[next].hash & Mask())) & Mask();
        size_t fromGap = (next - gap) & Mask();
        if (fromFirst >= fromGap) {
            slots_[gap] = slots_[next];
            gap = next;
        }
    }
    slots_[gap] = Slot{0, 0};
}

}  // namespace layer
