#include "VEKCollections.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "VEKHostInternal.h"

void VEKThrowBadPosition(int position, int size) {
  throw std::out_of_range("position " + std::to_string(position) + " outside 1.." + std::to_string(size));
}

void* VEKCollecAllocate(std::size_t bytes) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  return ::operator new(bytes);
}

void VEKCollecFree(void* block, std::size_t) noexcept { ::operator delete(block); }

namespace {
char tombstoneMarker;
void* const kTombstone = &tombstoneMarker;  // marks a removed slot
constexpr std::size_t npos = static_cast<std::size_t>(-1);
constexpr std::size_t kMinimumSlots = 16;
constexpr std::size_t kWalksKept = 8;  // abandoned walks are forgotten, oldest first

bool Held(const void* element) { return element != nullptr && element != kTombstone; }
}  // namespace

VEKHashTable::VEKHashTable(PFHash hash, PFCompare compare, int initialSize) : hash_(hash), compare_(compare) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  Rebuild(initialSize > 0 ? static_cast<std::size_t>(initialSize) : 0);
}

VEKHashTable::~VEKHashTable() = default;

// The hash is mixed over all 32 bits (the finaliser of MurmurHash3), then
// the product with the slot count maps it onto the slots, of which there need
// not be a power of two. A multiplicative hash alone maps keys of a fixed
// stride, such as the addresses of objects allocated one after another, onto
// a few clusters for some strides.
std::size_t VEKHashTable::Home(unsigned int hash) const {
  std::uint32_t h = hash;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return static_cast<std::size_t>((static_cast<std::uint64_t>(h) * slots_.size()) >> 32);
}

// Room for entries inserts, at most 3/5 of the slots in use (removed ones
// count until the next rebuild); the held elements keep their order. Most
// lookups of a cache are misses, and a miss walks to the next free slot:
// about 4 slots at this load, against 8 or 9 at 3/4.
void VEKHashTable::Rebuild(std::size_t entries) {
  if (entries < static_cast<std::size_t>(count_)) entries = static_cast<std::size_t>(count_);
  std::size_t slots = entries + (entries * 2) / 3 + 1;
  if (slots < kMinimumSlots) slots = kMinimumSlots;
  const std::size_t budget = slots * 3 / 5;
  std::vector<void*> order;
  order.reserve(budget);
  for (void* element : order_)
    if (element) order.push_back(element);
  order_.swap(order);
  std::vector<Slot> fresh(slots, Slot{nullptr, 0, 0});
  slots_.swap(fresh);
  budget_ = budget;
  for (std::size_t k = 0; k < order_.size(); ++k) {
    const unsigned int hash = hash_(order_[k]);
    std::size_t i = Home(hash);
    while (slots_[i].element)
      if (++i == slots) i = 0;
    slots_[i] = Slot{order_[k], hash, static_cast<unsigned int>(k)};
  }
}

std::size_t VEKHashTable::FindSlot(const void* element, unsigned int hash) const {
  const std::size_t slots = slots_.size();
  for (std::size_t i = Home(hash);;) {
    const Slot& s = slots_[i];
    if (!s.element) return npos;
    if (s.element != kTombstone && s.hash == hash && (s.element == element || compare_(s.element, element) == 0))
      return i;
    if (++i == slots) i = 0;
  }
}

int VEKHashTable::Insert(void* element) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (!element) return 0;
  const unsigned int hash = hash_(element);
  if (count_ > 0 && FindSlot(element, hash) != npos) return 0;
  // Full: grow to twice the held elements, dropping the removed ones.
  if (order_.size() >= budget_) Rebuild(static_cast<std::size_t>(count_ + 1) * 2);
  const std::size_t slots = slots_.size();
  std::size_t i = Home(hash);
  while (Held(slots_[i].element))
    if (++i == slots) i = 0;
  slots_[i] = Slot{element, hash, static_cast<unsigned int>(order_.size())};
  order_.push_back(element);
  ++count_;
  ++changes_;
  return 1;
}

void* VEKHashTable::Locate(const void* element) const {
  if (!element || count_ == 0) return nullptr;
  std::size_t i = FindSlot(element, hash_(element));
  return i == npos ? nullptr : slots_[i].element;
}

void* VEKHashTable::KeyLocate(unsigned int key) const {
  if (count_ == 0) return nullptr;
  const std::size_t slots = slots_.size();
  for (std::size_t i = Home(key);;) {
    const Slot& s = slots_[i];
    if (!s.element) return nullptr;
    if (s.element != kTombstone && s.hash == key) return s.element;
    if (++i == slots) i = 0;
  }
}

// previous's place in order_, or npos when it is not held. A walk asks for
// the element after the one it was just given, which is found without
// hashing; any other is found by address along its probe sequence.
std::size_t VEKHashTable::PlaceOf(const void* previous) const {
  if (lastGiven_ < order_.size() && order_[lastGiven_] == previous) return lastGiven_;
  const std::size_t slots = slots_.size();
  for (std::size_t i = Home(hash_(previous)); slots_[i].element;) {
    if (slots_[i].element == previous) return slots_[i].order;
    if (++i == slots) i = 0;
  }
  return npos;
}

void* VEKHashTable::Next(const void* previous) const {
  std::size_t from = 0;
  if (previous) {
    const std::size_t at = PlaceOf(previous);
    if (at == npos) return nullptr;  // previous is not held
    from = at + 1;
  }
  for (std::size_t k = from; k < order_.size(); ++k)
    if (order_[k]) {
      lastGiven_ = k;
      return order_[k];
    }
  return nullptr;
}

// The walk of this cursor, started afresh at (1, 0) or checked against what
// the table knows of it; a fault is reported once and the walk goes on from
// where the cursor says.
VEKHashTable::CursorWalk* VEKHashTable::StartOrCheckWalk(const int& first, const int& second) const {
  CursorWalk* walk = nullptr;
  for (CursorWalk& w : walks_)
    if (w.cursor == &first) walk = &w;
  if (!walk && first == 1 && second == 0) {
    if (walks_.size() >= kWalksKept) walks_.erase(walks_.begin());
    walks_.push_back(CursorWalk{&first, 1, 0, changes_, nullptr});
    return &walks_.back();
  }
  if (!walk) {
    VEKHostState::Fault("VEKHashTable::Next: a cursor walk that did not start at (1, 0)");
    walks_.push_back(CursorWalk{&first, first, second, changes_, nullptr});
    return &walks_.back();
  }
  if (first == 1 && second == 0) {  // the same cursor starts again
    *walk = CursorWalk{&first, 1, 0, changes_, nullptr};
  } else if (walk->first != first || walk->second != second) {
    VEKHostState::Fault("VEKHashTable::Next: a cursor changed by its caller during a walk");
  } else if (walk->changes != changes_) {
    VEKHostState::Fault(
        "VEKHashTable::Next: the table changed during a cursor walk by other than Remove of the element just returned");
  }
  walk->changes = changes_;
  return walk;
}

void* VEKHashTable::Next(int& first, int& second) const {
  CursorWalk* walk = StartOrCheckWalk(first, second);
  std::size_t from = first > 0 ? static_cast<std::size_t>(first - 1) : 0;
  for (std::size_t k = from; k < order_.size(); ++k)
    if (order_[k]) {
      first = static_cast<int>(k) + 2;
      ++second;
      *walk = CursorWalk{&first, first, second, changes_, order_[k]};
      return order_[k];
    }
  first = static_cast<int>(order_.size()) + 1;
  walks_.erase(walks_.begin() + (walk - walks_.data()));  // at its end
  return nullptr;
}

void* VEKHashTable::Remove(const void* element) {
  if (!element || count_ == 0) return nullptr;
  std::size_t i = FindSlot(element, hash_(element));
  if (i == npos) return nullptr;
  void* removed = slots_[i].element;
  order_[slots_[i].order] = nullptr;
  slots_[i].element = kTombstone;
  --count_;
  // The one change a walk allows: the element it just returned.
  for (CursorWalk& walk : walks_)
    if (walk.given == removed && walk.changes == changes_) {
      walk.changes = changes_ + 1;
      walk.given = nullptr;
    }
  ++changes_;
  return removed;
}

void VEKHashTable::RemoveAll() {
  for (Slot& s : slots_) s = Slot{nullptr, 0, 0};
  order_.clear();
  count_ = 0;
  ++changes_;
}
