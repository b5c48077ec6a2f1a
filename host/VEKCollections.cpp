#include "VEKCollections.h"

#include <stdexcept>
#include <string>

void VEKThrowBadPosition(int position, int size) {
  throw std::out_of_range("position " + std::to_string(position) + " outside 1.." + std::to_string(size));
}

namespace {
char tombstoneMarker;
void* const kTombstone = &tombstoneMarker;  // marks a removed slot
constexpr std::size_t npos = static_cast<std::size_t>(-1);
constexpr std::size_t kMinimumSlots = 16;

bool Held(const void* element) { return element != nullptr && element != kTombstone; }
}  // namespace

VEKHashTable::VEKHashTable(PFHash hash, PFCompare compare, int initialSize) : hash_(hash), compare_(compare) {
  std::size_t wanted = initialSize > 0 ? static_cast<std::size_t>(initialSize) : 0;
  Grow(wanted + wanted / 2);
}

VEKHashTable::~VEKHashTable() = default;

// Fibonacci hashing spreads keys that differ only in their high bits, such as
// aligned addresses, over all slots.
std::size_t VEKHashTable::Home(unsigned int hash) const {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> shift_);
}

void VEKHashTable::Grow(std::size_t minimumSlots) {
  std::size_t slots = kMinimumSlots;
  unsigned int bits = 4;
  while (slots < minimumSlots) {
    slots <<= 1;
    ++bits;
  }
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(slots, Slot{nullptr, 0});
  shift_ = 64 - bits;
  used_ = static_cast<std::size_t>(count_);
  std::size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (!Held(s.element)) continue;
    std::size_t i = Home(s.hash);
    while (slots_[i].element) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::size_t VEKHashTable::FindSlot(const void* element, unsigned int hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.element) return npos;
    if (s.element != kTombstone && s.hash == hash && (s.element == element || compare_(s.element, element) == 0))
      return i;
  }
}

int VEKHashTable::Insert(void* element) {
  if (!element) return 0;
  unsigned int hash = hash_(element);
  if (FindSlot(element, hash) != npos) return 0;
  // Keep at most 3/4 of the slots used (removed ones count until a rehash).
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow(static_cast<std::size_t>(count_ + 1) * 2);
  std::size_t mask = slots_.size() - 1;
  std::size_t i = Home(hash);
  while (Held(slots_[i].element)) i = (i + 1) & mask;
  if (!slots_[i].element) ++used_;
  slots_[i] = Slot{element, hash};
  ++count_;
  return 1;
}

void* VEKHashTable::Locate(const void* element) const {
  if (!element || count_ == 0) return nullptr;
  std::size_t i = FindSlot(element, hash_(element));
  return i == npos ? nullptr : slots_[i].element;
}

void* VEKHashTable::KeyLocate(unsigned int key) const {
  if (count_ == 0) return nullptr;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(key);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.element) return nullptr;
    if (s.element != kTombstone && s.hash == key) return s.element;
  }
}

void* VEKHashTable::Next(const void* previous) const {
  std::size_t from = 0;
  if (previous) {
    // Find previous by address along its probe sequence.
    std::size_t mask = slots_.size() - 1;
    std::size_t at = npos;
    for (std::size_t i = Home(hash_(previous)); slots_[i].element; i = (i + 1) & mask)
      if (slots_[i].element == previous) {
        at = i;
        break;
      }
    if (at == npos) return nullptr;  // previous is not held
    from = at + 1;
  }
  for (std::size_t i = from; i < slots_.size(); ++i)
    if (Held(slots_[i].element)) return slots_[i].element;
  return nullptr;
}

void* VEKHashTable::Next(int& first, int& second) const {
  std::size_t from = first > 0 ? static_cast<std::size_t>(first - 1) : 0;
  for (std::size_t i = from; i < slots_.size(); ++i)
    if (Held(slots_[i].element)) {
      first = static_cast<int>(i) + 2;
      ++second;
      return slots_[i].element;
    }
  first = static_cast<int>(slots_.size()) + 1;
  return nullptr;
}

void* VEKHashTable::Remove(const void* element) {
  if (!element || count_ == 0) return nullptr;
  std::size_t i = FindSlot(element, hash_(element));
  if (i == npos) return nullptr;
  void* removed = slots_[i].element;
  slots_[i].element = kTombstone;
  --count_;
  return removed;
}

void VEKHashTable::RemoveAll() {
  for (Slot& s : slots_) s = Slot{nullptr, 0};
  count_ = 0;
  used_ = 0;
}
