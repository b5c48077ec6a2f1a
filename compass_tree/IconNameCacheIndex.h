// An index by exact colour over a window's icon-name cache, so that a lookup
// costs the same with 10^5 cached colours as with one.
//
// The cache list stays the record of what is cached (one entry per exact
// colour, in the order met, a null position for an entry that could not be
// allocated); the index maps a colour to its position in that list. It
// follows the list lazily: positions appended since the last lookup are
// indexed by the next one, so the list may be appended to directly. What the
// index cannot take (its storage could not be grown) is scanned instead, so a
// lookup always gives the first matching position, as a scan from 1 would.
// The list is emptied through the record's ClearIconNameCache, which clears
// the index too; a list emptied otherwise is noticed when it has shrunk or
// when a hit no longer holds its colour.
#pragma once

#include <cstddef>

#include "VEKCollections.h"
#include "VEKModuleMemory.h"

class IconNameCacheIndex {
public:
  IconNameCacheIndex() = default;
  ~IconNameCacheIndex();
  IconNameCacheIndex(const IconNameCacheIndex&) = delete;
  IconNameCacheIndex& operator=(const IconNameCacheIndex&) = delete;

  // The first position of cache (ColorIconEntry*, 1-based) holding exactly
  // (r, g, b), or -1. Never allocates beyond growing its own storage, and
  // never fails: what it cannot index it scans.
  int Find(const VEKRawCollPV& cache, int r, int g, int b);
  // Forgets every position and frees the storage (the cache was emptied).
  void Clear();

  int IndexedPositions() const { return indexed_; }
  std::size_t SlotCount() const { return slotCount_; }

private:
  struct Slot {
    int r;
    int g;
    int b;
    int position;  // 0: free
  };
  // Indexes positions indexed_ + 1 .. cache size while storage can be had.
  void CatchUp(const VEKRawCollPV& cache);
  bool Reserve(std::size_t entries);
  void Place(int r, int g, int b, int position);
  std::size_t Home(int r, int g, int b) const;
  int Lookup(int r, int g, int b) const;

  Slot* slots_ = nullptr;
  std::size_t slotCount_ = 0;  // 0 or a power of two
  unsigned int shift_ = 0;
  std::size_t held_ = 0;  // colours in the slots
  int indexed_ = 0;       // cache positions 1..indexed_ are indexed
};
