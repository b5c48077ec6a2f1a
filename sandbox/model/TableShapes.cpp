/*
 * Follows the capacity, load and probing of the module's tables from the events it is told of, and
 * marks through Reached the situations a run has met. Link and Unlink count the places under a
 * key, and a table's slots change only when a new key arrives or the table is cleared. Displayed
 * leads a colour through the record's own index, where Add makes room and Place probes for a free
 * slot. The results depend on events arriving in the order in which the module handles them.
 */
#include "TableShapes.h"

#include "ModelCoverage.h"

namespace vek_model {

namespace {
// The comparison is strict, so 65 entries are the first large index.
constexpr std::size_t kLargeIndex = 64;
constexpr std::size_t kManyKeys = 16;
}  // namespace

// A new key first shows as a count of 0, because operator[] creates it. One doubling is enough as
// keys come singly: key 1 makes 16 slots, key 5 (5 * 4 = 20 > 16) makes 32, and key 65 makes 512.
bool TableShapes::Link(KeyTable& table, int key, bool windows) {
  int& places = table.places[key];
  if (places++ > 0) {
    Reached(windows ? Reach::RegistryWindowsSharedKey : Reach::RegistryContainersSharedKey);
    return false;
  }
  const auto used = static_cast<unsigned>(table.places.size());  // the new key included
  if (used * 4 > table.slots) {
    table.slots = table.slots ? table.slots * 2 : 16;
    if (table.slots > 16) Reached(windows ? Reach::RegistryWindowsGrow : Reach::RegistryContainersGrow);
    if (table.slots >= 512) Reached(windows ? Reach::RegistryWindowsGrowLarge : Reach::RegistryContainersGrowLarge);
  }
  return true;
}

// Removing a key never lowers slots, so a table that has grown keeps its capacity until Clear. A
// key that is not held is ignored.
void TableShapes::Unlink(KeyTable& table, int key, bool windows) {
  auto it = table.places.find(key);
  if (it == table.places.end()) return;
  if (--it->second > 0) {
    if (windows) Reached(Reach::RegistryWindowsUnlinkKeepsKey);
    return;
  }
  table.places.erase(it);
  // The size is taken after the erase: going from 17 keys to 16 counts, going from 16 to 15 does
  // not.
  if (table.places.size() >= kManyKeys)
    Reached(windows ? Reach::RegistryWindowsUnlinkFreesKey : Reach::RegistryContainersUnlinkFreesKey);
}

void TableShapes::Clear(KeyTable& table, bool windows) {
  if (table.slots > 16) Reached(windows ? Reach::RegistryWindowsEmptiedGrown : Reach::RegistryContainersEmptiedGrown);
  table = KeyTable();
}

void TableShapes::Registered(int window) { Link(windows_, window, true); }

void TableShapes::Removed(const void* record, int window, const std::vector<int>& containers) {
  Unlink(windows_, window, true);
  for (int container : containers) Unlink(containers_, container, false);
  icons_.erase(record);
}

void TableShapes::RegistryEmptied() {
  Clear(windows_, true);
  Clear(containers_, false);
}

// The old containers go first. Linking the new ones before that would hold both sets for a moment
// and could count a growth at a wrong size.
void TableShapes::ContainersReplaced(const std::vector<int>& before, const std::vector<int>& after) {
  if (!before.empty()) Reached(Reach::RegistryContainersReplaced);
  for (int container : before) Unlink(containers_, container, false);
  for (int container : after) Link(containers_, container, false);
}

void TableShapes::IndexBuilt(const void* record, std::size_t entries, std::size_t replaced) {
  if (entries > kLargeIndex) Reached(Reach::ObjectIndexLarge);
  if (replaced > kLargeIndex) Reached(Reach::ObjectIndexLargeReplaced);
  if (auto it = icons_.find(record); it != icons_.end()) it->second.kept.clear();  // new entries keep nothing
}

void TableShapes::TakenOff(const void* record, std::size_t entries, bool byUnregistration) {
  if (entries > kLargeIndex)
    Reached(byUnregistration ? Reach::ObjectIndexLargeTakenOffByUnregistration
                             : Reach::ObjectIndexLargeTakenOffByReset);
  auto it = icons_.find(record);
  if (it == icons_.end()) return;
  if (it->second.held > 0)
    Reached(byUnregistration ? Reach::IconIndexEmptiedByUnregistration : Reach::IconIndexEmptiedByReset);
  if (it->second.slots.size() > 16) Reached(Reach::IconIndexEmptiedGrown);
  icons_.erase(it);
}

// The module's: the channels folded into 64 bits, then Fibonacci hashing.
std::size_t TableShapes::Home(const IconIndex& index, int r, int g, int b) {
  // Each channel passes through 32 unsigned bits, so that a negative one does not spread its sign
  // over the upper half of the key.
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(r)) << 32) ^
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g)) << 16) ^
                            static_cast<std::uint32_t>(b) * 0x9E3779B1u;
  // The shift keeps the top bits: with 16 slots it is 60, giving homes 0 to 15. Slots must exist
  // before this is called.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> index.shift);
}

// Needs a power-of-two table with a free slot, or the probe would not end; Add sees to both.
void TableShapes::Place(IconIndex& index, int r, int g, int b) {
  const std::size_t mask = index.slots.size() - 1;
  std::size_t i = Home(index, r, g, b);
  if (index.slots[i].taken) Reached(Reach::IconIndexCollision);
  while (index.slots[i].taken) {
    i = (i + 1) & mask;
    if (i == 0) Reached(Reach::IconIndexWraps);
  }
  index.slots[i] = IconIndex::Slot{r, g, b, true};
  ++index.held;
}

// Room at a load of at most one half, then the colour in its slot.
void TableShapes::Add(IconIndex& index, int r, int g, int b) {
  // The ninth colour needs 18 places, more than 16, so count becomes 32, bits 5 and shift 59.
  const std::size_t entries = index.held + 1;
  if (entries * 2 > index.slots.size()) {
    std::size_t count = 16;
    unsigned bits = 4;
    while (count < entries * 2) {
      count <<= 1;
      ++bits;
    }
    Reached(index.slots.empty() ? Reach::IconIndexMade : Reach::IconIndexGrows);
    if (count >= 256) Reached(Reach::IconIndexGrowsLarge);
    std::vector<IconIndex::Slot> old(count);
    old.swap(index.slots);
    index.shift = 64 - bits;
    // Place counts each colour again as it is moved over, so held must restart at 0.
    index.held = 0;
    for (const IconIndex::Slot& s : old)
      if (s.taken) Place(index, s.r, s.g, s.b);
  }
  Place(index, r, g, b);
}

void TableShapes::Displayed(const void* record, int object, int r, int g, int b) {
  IconIndex& index = icons_[record];
  if (!index.kept.insert(object).second) return;  // the entry keeps the name it found
  // An index without colours may have no slots either, and the mask would then be meaningless.
  if (index.held > 0) {
    const std::size_t mask = index.slots.size() - 1;
    const std::size_t home = Home(index, r, g, b);
    for (std::size_t i = home; index.slots[i].taken;) {
      const IconIndex::Slot& s = index.slots[i];
      if (s.r == r && s.g == g && s.b == b) {
        if (i != home) Reached(Reach::IconIndexProbedHit);
        return;
      }
      i = (i + 1) & mask;
      if (i == 0) Reached(Reach::IconIndexWraps);
    }
  }
  Add(index, r, g, b);
}

}  // namespace vek_model
