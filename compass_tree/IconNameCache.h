// A window's icon-name cache: one ColorIconEntry per exact colour met, in the
// order met (a null position for an entry that could not be allocated),
// owned, with its index by colour. Nothing is evicted: it only grows, and it
// is emptied as a whole only by its record (WindowColoringRecord::
// ClearIconNameCache), which also drops every name the record's objects keep
// into it. A name found here therefore stays valid as long as the record
// neither empties the cache nor is destroyed; the generation, which rises at
// each emptying, lets a keeper check that in debug builds.
#pragma once

#include <cstdint>

#include "ColorIconEntry.h"
#include "IconNameCacheIndex.h"
#include "VEKCollections.h"
#include "VEKStrings.h"

struct WindowColoringRecord;

class IconNameCache {
public:
  IconNameCache() = default;
  ~IconNameCache() { Clear(); }
  IconNameCache(const IconNameCache&) = delete;
  IconNameCache& operator=(const IconNameCache&) = delete;

  int Size() const { return entries_.Size(); }
  // The entry (ColorIconEntry*) at the 1-based position, null for an empty
  // one.
  const void* operator[](int position) const { return entries_[position]; }
  const IconNameCacheIndex& Index() const { return index_; }
  std::uint32_t Generation() const { return generation_; }

  // The name cached for the exact colour, or null: the cache's own string, no
  // copy. (Inline: a display runs it.)
  const VEKUnicodeString* Find(int r, int g, int b) const {
    const auto* entry = static_cast<const ColorIconEntry*>(index_.FindEntry(entries_, r, g, b));
    return entry ? &entry->iconName : nullptr;
  }
  // Appends entry (null for one that could not be allocated), taking it over,
  // and indexes it.
  void Add(ColorIconEntry* entry);

private:
  friend struct WindowColoringRecord;  // the one that empties it
  // Destroys every entry and empties the list and its index.
  void Clear();

  VEKRawCollPV entries_;
  IconNameCacheIndex index_;
  std::uint32_t generation_ = 0;
};
