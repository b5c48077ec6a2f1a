// An index by exact colour over a window's icon-name cache, so that a lookup
// costs the same with 10^5 cached colours as with one.
//
// The cache list stays the record of what is cached (one entry per exact
// colour, in the order met, a null position for an entry that could not be
// allocated); the index maps a colour to its position in that list. The list
// changes only through its owner (IconNameCache::Add, which calls Follow
// after appending, and IconNameCache::Clear, which calls Clear), so
// every entry is indexed when it is cached and a lookup never allocates. What
// the index cannot take (its storage could not be grown) stays at the end of
// the list, unindexed: a lookup scans it, and the next Follow tries again. A
// lookup therefore always gives the first matching position, as a scan from 1
// would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "VEKCollections.h"
#include "VEKModuleMemory.h"

class IconNameCacheIndex {
public:
  IconNameCacheIndex() = default;
  ~IconNameCacheIndex();
  IconNameCacheIndex(const IconNameCacheIndex&) = delete;
  IconNameCacheIndex& operator=(const IconNameCacheIndex&) = delete;

  // Indexes the positions of cache (ColorIconEntry*, 1-based) appended since
  // the last call, while storage can be had.
  void Follow(const VEKRawCollPV& cache);
  // The first position of cache holding exactly (r, g, b), or -1. Allocates
  // nothing.
  int Find(const VEKRawCollPV& cache, int r, int g, int b) const {
    const Slot* found = Lookup(r, g, b);
    const int position = found ? found->position : -1;
    return indexed_ == cache.Size() ? position : ScanUnindexed(cache, r, g, b, position);
  }
  // The entry (ColorIconEntry*) at that position, or null: what Find gives,
  // without reading the cache when every position is indexed. (Inline: a
  // display runs it.)
  const void* FindEntry(const VEKRawCollPV& cache, int r, int g, int b) const {
    const Slot* found = Lookup(r, g, b);
    if (indexed_ == cache.Size()) return found ? found->entry : nullptr;
    const int position = ScanUnindexed(cache, r, g, b, found ? found->position : -1);
    return position == -1 ? nullptr : cache[position];
  }
  // Forgets every position and frees the storage (the cache was emptied).
  void Clear();

  int IndexedPositions() const { return indexed_; }
  // Every taken slot holds an indexed position and is what a lookup of its
  // colour reaches, and the count of taken slots is what the index holds.
  // For tests and debug checks.
  bool Consistent() const;
  std::size_t SlotCount() const { return slotCount_; }

private:
  struct Slot {
    int r;
    int g;
    int b;
    int position;       // 0: free
    const void* entry;  // the cache's entry at position
  };
  bool Reserve(std::size_t entries);
  void Place(int r, int g, int b, int position, const void* entry);
  // The three channels folded into 64 bits, then Fibonacci hashing, which
  // spreads colours that differ in one low channel bit over the whole table.
  std::size_t Home(int r, int g, int b) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(r)) << 32) ^
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g)) << 16) ^
                              static_cast<std::uint32_t>(b) * 0x9E3779B1u;
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  const Slot* Lookup(int r, int g, int b) const {
    if (held_ == 0) return nullptr;
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t i = Home(r, g, b);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.position == 0) return nullptr;
      if (s.r == r && s.g == g && s.b == b) return &s;
    }
  }
  // found, or an earlier match among the positions Follow could not index.
  int ScanUnindexed(const VEKRawCollPV& cache, int r, int g, int b, int found) const;

  Slot* slots_ = nullptr;
  std::size_t slotCount_ = 0;  // 0 or a power of two
  unsigned int shift_ = 0;
  std::size_t held_ = 0;  // colours in the slots
  int indexed_ = 0;       // cache positions 1..indexed_ are indexed
};
