#include "IconNameCacheIndex.h"

#include <cstdint>

#include "ColorIconEntry.h"

namespace {
constexpr std::size_t kMinimumSlots = 16;

const ColorIconEntry* EntryAt(const VEKRawCollPV& cache, int position) {
  return static_cast<const ColorIconEntry*>(cache[position]);
}

bool Holds(const ColorIconEntry* entry, int r, int g, int b) {
  return entry && entry->r == r && entry->g == g && entry->b == b;
}
}  // namespace

IconNameCacheIndex::~IconNameCacheIndex() { Clear(); }

void IconNameCacheIndex::Clear() {
  VEKModuleMemory::Free(slots_);
  slots_ = nullptr;
  slotCount_ = 0;
  shift_ = 0;
  held_ = 0;
  indexed_ = 0;
}

// The three channels folded into 64 bits, then Fibonacci hashing, which
// spreads colours that differ in one low channel bit over the whole table.
std::size_t IconNameCacheIndex::Home(int r, int g, int b) const {
  std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(r)) << 32) ^
                      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g)) << 16) ^
                      static_cast<std::uint32_t>(b) * 0x9E3779B1u;
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

int IconNameCacheIndex::Lookup(int r, int g, int b) const {
  if (held_ == 0) return -1;
  const std::size_t mask = slotCount_ - 1;
  for (std::size_t i = Home(r, g, b);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.position == 0) return -1;
    if (s.r == r && s.g == g && s.b == b) return s.position;
  }
}

void IconNameCacheIndex::Place(int r, int g, int b, int position) {
  const std::size_t mask = slotCount_ - 1;
  std::size_t i = Home(r, g, b);
  while (slots_[i].position != 0) i = (i + 1) & mask;
  slots_[i] = Slot{r, g, b, position};
  ++held_;
}

// Room for entries colours at a load of at most one half; false when the
// larger storage cannot be had (the old one is then kept as it was).
bool IconNameCacheIndex::Reserve(std::size_t entries) {
  if (entries * 2 <= slotCount_) return true;
  std::size_t count = kMinimumSlots;
  unsigned int bits = 4;
  while (count < entries * 2) {
    count <<= 1;
    ++bits;
  }
  auto* fresh = static_cast<Slot*>(VEKModuleMemory::Allocate(count * sizeof(Slot)));
  if (!fresh) return false;
  for (std::size_t i = 0; i < count; ++i) fresh[i] = Slot{0, 0, 0, 0};
  Slot* old = slots_;
  const std::size_t oldCount = slotCount_;
  slots_ = fresh;
  slotCount_ = count;
  shift_ = 64 - bits;
  held_ = 0;
  for (std::size_t i = 0; i < oldCount; ++i)
    if (old[i].position != 0) Place(old[i].r, old[i].g, old[i].b, old[i].position);
  VEKModuleMemory::Free(old);
  return true;
}

void IconNameCacheIndex::CatchUp(const VEKRawCollPV& cache) {
  const int size = cache.Size();
  while (indexed_ < size) {
    const int position = indexed_ + 1;
    const ColorIconEntry* entry = EntryAt(cache, position);
    // An empty position, or a colour met earlier, needs no slot: the earlier
    // position answers first.
    if (entry && Lookup(entry->r, entry->g, entry->b) == -1) {
      if (!Reserve(held_ + 1)) return;
      Place(entry->r, entry->g, entry->b, position);
    }
    indexed_ = position;
  }
}

int IconNameCacheIndex::Find(const VEKRawCollPV& cache, int r, int g, int b) {
  const int size = cache.Size();
  if (size < indexed_) Clear();  // the list was emptied behind the index's back
  CatchUp(cache);
  int found = Lookup(r, g, b);
  // A hit is checked against the list, so a stale index never gives another
  // colour's name: it is built afresh instead.
  if (found != -1 && !Holds(EntryAt(cache, found), r, g, b)) {
    Clear();
    CatchUp(cache);
    found = Lookup(r, g, b);
  }
  if (found != -1) return found;
  for (int i = indexed_ + 1; i <= size; ++i)
    if (Holds(EntryAt(cache, i), r, g, b)) return i;
  return -1;
}
