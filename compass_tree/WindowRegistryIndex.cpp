#include "WindowRegistryIndex.h"

#include <cstring>

#include "WindowColoringRecord.h"

WindowRegistryIndex g_WindowRegistryIndex;

namespace {

WindowColoringRecord* RecordAt(int position) { return static_cast<WindowColoringRecord*>(g_WindowRegistry[position]); }

// Registry order of two places (window places, slot 0, come first in their
// record, and are never under the same key as an element).
bool Before(const RegistryPlace& a, const RegistryPlace& b) {
  const int pa = a.record->registry.position;
  const int pb = b.record->registry.position;
  return pa < pb || (pa == pb && a.slot < b.slot);
}

}  // namespace

RegistryKeyTable::Slot* RegistryKeyTable::SlotOf(const void* key) const noexcept {
  for (unsigned i = Home(key);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (!slot.first || slot.key == key) return &slot;
  }
}

bool RegistryKeyTable::Grow() noexcept {
  const unsigned size = Empty() ? 16 : (mask_ + 1) * 2;
  auto* slots = static_cast<Slot*>(VEKModuleMemory::Allocate(sizeof(Slot) * size));
  if (!slots) return false;
#ifdef VEK_MODULE_TESTING
  // What the heap gave is never what a free slot looks like: a slot left
  // unset reads as taken.
  std::memset(static_cast<void*>(slots), 0xA5, sizeof(Slot) * size);
#endif
  for (unsigned i = 0; i < size; ++i) slots[i] = Slot{nullptr, nullptr};
  Slot* old = slots_;
  const unsigned oldSize = Empty() ? 0 : mask_ + 1;
  slots_ = slots;
  mask_ = size - 1;
  shift_ = 64;
  for (unsigned s = size; s > 1; s >>= 1) --shift_;
  for (unsigned i = 0; i < oldSize; ++i)
    if (old[i].first) *SlotOf(old[i].key) = old[i];
  if (oldSize) VEKModuleMemory::Free(old);
  return true;
}

bool RegistryKeyTable::Consistent() const noexcept {
  unsigned taken = 0;
  for (unsigned i = 0; i <= mask_; ++i) {
    if (!slots_[i].first) continue;
    ++taken;
    if (SlotOf(slots_[i].key) != &slots_[i]) return false;
  }
  return taken == used_ && (!Empty() || used_ == 0);
}

bool RegistryKeyTable::Link(RegistryPlace& place) noexcept {
  place.next = nullptr;
  if ((used_ + 1) * 4 > mask_ + 1) {  // at most a quarter full: short runs (an empty table grows first)
    if (!Grow()) return false;
  }
  Slot* slot = SlotOf(place.key);
  if (!slot->first) {
    slot->key = place.key;
    slot->first = &place;
    ++used_;
    return true;
  }
  RegistryPlace** at = &slot->first;
  while (*at && Before(**at, place)) at = &(*at)->next;
  place.next = *at;
  *at = &place;
  return true;
}

void RegistryKeyTable::Unlink(RegistryPlace& place) noexcept {
  if (used_ == 0) return;
  Slot* slot = SlotOf(place.key);
  RegistryPlace** at = &slot->first;
  while (*at && *at != &place) at = &(*at)->next;
  if (!*at) return;
  *at = place.next;
  place.next = nullptr;
  if (slot->first) return;
  // The key's slot is free again: the keys after it in its run move back,
  // so that no lookup stops short at the gap.
  --used_;
  unsigned gap = static_cast<unsigned>(slot - slots_);
  for (unsigned i = (gap + 1) & mask_; slots_[i].first; i = (i + 1) & mask_) {
    const unsigned home = Home(slots_[i].key);
    // Move the entry at i into the gap unless its home lies in (gap, i].
    const bool homeBetween = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
    if (homeBetween) continue;
    slots_[gap] = slots_[i];
    slots_[i].first = nullptr;
    gap = i;
  }
}

void RegistryKeyTable::Clear() noexcept {
  if (!Empty()) VEKModuleMemory::Free(slots_);
  slots_ = &noSlots_;
  mask_ = 0;
  shift_ = 63;
  used_ = 0;
}

void WindowRegistryIndex::LinkRecord(WindowColoringRecord& record) noexcept {
  RegistryLinks& links = record.registry;
  links.window.key = record.window;
  links.window.record = &record;
  links.window.slot = 0;
  if (!windows_.Link(links.window)) lost_ = true;
  for (RegistryPlace& place : links.elements) {
    place.record = &record;
    if (!containers_.Link(place)) lost_ = true;
  }
}

void WindowRegistryIndex::UnlinkRecord(WindowColoringRecord& record) noexcept {
  windows_.Unlink(record.registry.window);
  for (RegistryPlace& place : record.registry.elements) containers_.Unlink(place);
}

void WindowRegistryIndex::Recover() noexcept {
  windows_.Clear();
  containers_.Clear();
  lost_ = false;
  leaving_ = false;
  const int size = g_WindowRegistry.Size();
  for (int i = 1; i <= size; ++i) {
    WindowColoringRecord* record = RecordAt(i);
    if (!record) continue;
    record->registry.position = i;
  }
  for (int i = 1; i <= size && !lost_; ++i)
    if (WindowColoringRecord* record = RecordAt(i)) LinkRecord(*record);
  followed_ = size;
  if (lost_) {
    windows_.Clear();
    containers_.Clear();
  }
}

void WindowRegistryIndex::Added(WindowColoringRecord& record) noexcept {
  const int size = g_WindowRegistry.Size();
  if (lost_ || leaving_ || followed_ != size - 1) {
    Recover();
    return;
  }
  record.registry.position = size;
  followed_ = size;
  LinkRecord(record);
}

// Until Removed the index answers nothing: a raise in between leaves it to
// be built again by the next change.
void WindowRegistryIndex::Leaving(WindowColoringRecord& record) noexcept {
  if (Follows()) {
    UnlinkRecord(record);
  } else {
    lost_ = true;
  }
  leaving_ = true;
}

void WindowRegistryIndex::Removed(int position) noexcept {
  leaving_ = false;
  const int size = g_WindowRegistry.Size();
  if (size == 0) {
    Clear();
    return;
  }
  if (lost_ || followed_ != size + 1) {
    Recover();
    return;
  }
  for (int i = position; i <= size; ++i)
    if (WindowColoringRecord* record = RecordAt(i)) record->registry.position = i;
  followed_ = size;
}

void WindowRegistryIndex::Replace(WindowColoringRecord& record, RegistryPlaces&& places) noexcept {
  const bool follows = Follows();
  if (follows)
    for (RegistryPlace& place : record.registry.elements) containers_.Unlink(place);
  record.registry.elements = static_cast<RegistryPlaces&&>(places);
  if (!follows) {
    Recover();
    return;
  }
  for (RegistryPlace& place : record.registry.elements) {
    place.record = &record;
    if (!containers_.Link(place)) lost_ = true;
  }
}

void WindowRegistryIndex::Clear() noexcept {
  windows_.Clear();
  containers_.Clear();
  followed_ = 0;
  lost_ = false;
  leaving_ = false;
}

int WalkRegistryForWindow(const void* window) {
  for (int i = 1; i <= g_WindowRegistry.Size(); ++i) {
    const WindowColoringRecord* record = RecordAt(i);
    if (record && record->window == window) return i;
  }
  return -1;
}

// A handle that designates no navigation container matches nothing, and a
// listed component that is not one is passed over: two null handles would
// otherwise compare equal and put the node in the wrong window. Identities
// are compared first, so only a listed component that is the node's own
// container is asked whether it is one.
int WalkRegistryForContainer(const VEKINavigContainer_var& container) {
  VEKBaseUnknown* wanted = container.GetPointer();
  if (!wanted) return -1;
  const VEKBaseUnknown* identity = wanted->GetImpl(0);
  const int records = g_WindowRegistry.Size();
  for (int i = 1; i <= records; ++i) {
    const WindowColoringRecord* record = RecordAt(i);
    if (!record) continue;
    const int containers = record->containers.Size();
    for (int j = 1; j <= containers; ++j) {
      VEKBaseUnknown* listed = record->containers[j].GetPointer();
      if (!listed || listed->GetImpl(0) != identity) continue;
      VEKINavigContainer_var held(listed);
      if (held && held == wanted) return i;
    }
  }
  return -1;
}
