// Finds the records of the window registry without walking it: by the address
// of a record's window, and by the identity (GetImpl(0)) of an element of a
// record's containers. Each answer is the one the walk of the registry in
// order of registration gives, so that a display, a colouring and its reset
// cost the same however many windows are registered.
//
// Under one key the index keeps every place that holds it, in registry order
// (the record's position, then the element's position in its containers): a
// window registered twice, a container that two windows list, an element
// listed twice. The first place is the walk's answer; for containers the
// caller still builds the matched element's handle and compares it, and goes
// on to the next place when that comparison fails, as the walk would.
//
// The index follows every change of the registry, which is made only by the
// manager's operations: records enter with AddWindowRecord, leave with
// RemoveWindowRecord, and their containers are replaced only through
// Prepare/Replace here. An element's identity is taken once, when the
// containers are handed in: a host component keeps its implementation object
// for its whole life, and the record holds a reference on each element.
//
// When the index cannot follow a change (memory for its table ran out, or the
// registry's size is not the one it followed), it is lost: every lookup walks
// the registry, exactly as before there was an index, until a later change
// rebuilds it from what the records keep. Nothing here calls the host.
#pragma once

#include <cstdint>

#include "CompassTreeState.h"
#include "RegistryPlaces.h"
#include "VEKCollections.h"
#include "VEKModuleMemory.h"
#include "VEKNavigationTree.h"
#include "VEKObjectModel.h"

// A table from key to the first place under it: open addressing with linear
// probing on a power-of-two number of slots, on the module's heap, at most a
// quarter full; a removal shifts the rest of its run back (no tombstones).
// Empty, it points at one shared free slot, so that a lookup needs no test of
// its own and the hash's shift is never the full width.
class RegistryKeyTable {
public:
  RegistryKeyTable() = default;
  ~RegistryKeyTable() { Clear(); }
  RegistryKeyTable(const RegistryKeyTable&) = delete;
  RegistryKeyTable& operator=(const RegistryKeyTable&) = delete;

  // The first place under key, or null. (Inline: a display runs it.)
  RegistryPlace* First(const void* key) const noexcept {
    for (unsigned i = Home(key);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.first) return nullptr;
      if (slot.key == key) return slot.first;
    }
  }
  // Puts place under its key, in registry order; false when the table could
  // not grow (place is then in no list).
  bool Link(RegistryPlace& place) noexcept;
  // Takes place out of the list under its key; a place in no list is left.
  void Unlink(RegistryPlace& place) noexcept;
  // Empty, its memory given back.
  void Clear() noexcept;

  unsigned SlotCount() const noexcept { return mask_ + 1; }
  // The slot at which a lookup of key starts.
  unsigned Home(const void* key) const noexcept {
    const auto bits = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<unsigned>((bits * 0x9E3779B97F4A7C15ULL) >> shift_) & mask_;
  }
  // Every taken slot is reached from its key's home without a free slot on
  // the way, no key is in two slots, and the count of keys is what the table
  // holds. For tests and debug checks.
  bool Consistent() const noexcept;

private:
  struct Slot {
    const void* key;
    RegistryPlace* first;  // null: a free slot
  };
  Slot* SlotOf(const void* key) const noexcept;
  bool Grow() noexcept;
  bool Empty() const noexcept { return slots_ == &noSlots_; }

  static inline Slot noSlots_{nullptr, nullptr};  // never written: an empty table links after growing
  Slot* slots_ = &noSlots_;
  unsigned mask_ = 0;
  unsigned shift_ = 63;  // 64 minus the bits of the slot count, at least 4 once grown; 63 while empty
  unsigned used_ = 0;
};

class WindowRegistryIndex {
public:
  // True while the index answers for the registry as it stands.
  bool Follows() const noexcept { return !lost_ && !leaving_ && followed_ == g_WindowRegistry.Size(); }

  // The first place under the window's address, or null. Only while Follows().
  RegistryPlace* FirstOfWindow(const void* window) const noexcept { return windows_.First(window); }
  // The first place under a container identity, or null. Only while Follows().
  RegistryPlace* FirstOfContainer(const void* identity) const noexcept { return containers_.First(identity); }

  // The record just appended at the end of g_WindowRegistry.
  void Added(WindowColoringRecord& record) noexcept;
  // Before the record at position leaves g_WindowRegistry: takes its places
  // out, and stops answering until Removed.
  void Leaving(WindowColoringRecord& record) noexcept;
  // After g_WindowRegistry lost the position: later records move up.
  void Removed(int position) noexcept;
  // The record's containers are about to become the list places were
  // prepared from: its old places leave the index, the new ones enter.
  void Replace(WindowColoringRecord& record, RegistryPlaces&& places) noexcept;
  // Forgets everything (the registry was emptied as a whole).
  void Clear() noexcept;
  // Both tables are consistent (see RegistryKeyTable::Consistent).
  bool Consistent() const noexcept { return windows_.Consistent() && containers_.Consistent(); }

private:
  void LinkRecord(WindowColoringRecord& record) noexcept;
  void UnlinkRecord(WindowColoringRecord& record) noexcept;
  // Lost or out of step: builds the tables again from the records.
  void Recover() noexcept;

  RegistryKeyTable windows_;
  RegistryKeyTable containers_;
  int followed_ = 0;      // the registry size the tables answer for
  bool lost_ = false;     // the tables must be built again
  bool leaving_ = false;  // between Leaving and Removed
};

// The module's index of g_WindowRegistry.
extern WindowRegistryIndex g_WindowRegistryIndex;

// The walks the index stands in for, in registration order, skipping null
// slots: the first record of the window at this address, and the first record
// one of whose elements is the container (same identity, and its
// VEKINavigContainer handle compares equal); -1 if none.
int WalkRegistryForWindow(const void* window);
int WalkRegistryForContainer(const VEKINavigContainer_var& container);
