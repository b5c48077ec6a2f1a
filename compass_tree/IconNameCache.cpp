/*
 * Grows and empties the list of owned entries, keeping its index by colour in step.
 */
#include "IconNameCache.h"

void IconNameCache::Add(ColorIconEntry* entry) {
  entries_.Append(entry);
  index_.Follow(entries_);
}

void IconNameCache::Clear() {
  // Positions start at 1; deleting a null one does nothing.
  for (int i = 1; i <= entries_.Size(); ++i) delete static_cast<const ColorIconEntry*>(entries_[i]);
  entries_.RemoveAll(VEKCollec::ReleaseAllocation);
  index_.Clear();
  ++generation_;
}
