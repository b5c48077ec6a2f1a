#include "VEKCollections.h"

#include <cstdint>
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
  Rebuild(initialSize > 0 ? static_cast<std::size_t>(initialSize) : 0);
}

VEKHashTable::~VEKHashTable() = default;

// Fibonacci hashing spreads keys that differ only in some bits, such as
// aligned addresses, over 32 bits; the product with the slot count maps them
// onto the slots, of which there need not be a power of two.
std::size_t VEKHashTable::Home(unsigned int hash) const {
  const std::uint64_t spread = (static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32;
  return static_cast<std::size_t>((spread * slots_.size()) >> 32);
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

void* VEKHashTable::Next(int& first, int& second) const {
  std::size_t from = first > 0 ? static_cast<std::size_t>(first - 1) : 0;
  for (std::size_t k = from; k < order_.size(); ++k)
    if (order_[k]) {
      first = static_cast<int>(k) + 2;
      ++second;
      return order_[k];
    }
  first = static_cast<int>(order_.size()) + 1;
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
  return removed;
}

void VEKHashTable::RemoveAll() {
  for (Slot& s : slots_) s = Slot{nullptr, 0, 0};
  order_.clear();
  count_ = 0;
}
