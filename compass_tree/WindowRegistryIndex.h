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

#include "VEKCollections.h"
#include "VEKCompassInTreeManager.h"
#include "VEKModuleMemory.h"
#include "VEKNavigationTree.h"
#include "VEKObjectModel.h"

struct WindowColoringRecord;

// One place at which a record is found under a key: the record's window
// (slot 0), or the element at slot of its containers.
struct RegistryPlace {
  const void* key = nullptr;
  WindowColoringRecord* record = nullptr;
  // The element at slot, as the record's containers hold it (null for the
  // window's place): the containers are replaced only together with their
  // places, and the record holds a reference on each element.
  VEKBaseUnknown* element = nullptr;
  int slot = 0;
  RegistryPlace* next = nullptr;  // the next place under the same key, in registry order
};

// The identities of a list of containers, one place per non-null element, on
// the module's heap. Made before a colouring changes anything, handed to the
// record by WindowRegistryIndex::Replace.
class RegistryPlaces {
public:
  RegistryPlaces() = default;
  ~RegistryPlaces() { VEKModuleMemory::Free(places_); }
  RegistryPlaces(const RegistryPlaces&) = delete;
  RegistryPlaces& operator=(const RegistryPlaces&) = delete;
  RegistryPlaces(RegistryPlaces&& other) noexcept { Swap(other); }
  RegistryPlaces& operator=(RegistryPlaces&& other) noexcept {
    Swap(other);
    return *this;
  }
  // The places of every non-null element of containers (asks each its
  // GetImpl(0)); false, and nothing held, when memory cannot be had.
  bool Prepare(const VEKListValVEKBaseUnknown_var& containers);

  RegistryPlace* begin() const noexcept { return places_; }
  RegistryPlace* end() const noexcept { return places_ + count_; }

private:
  void Swap(RegistryPlaces& other) noexcept {
    RegistryPlace* places = places_;
    places_ = other.places_;
    other.places_ = places;
    const int count = count_;
    count_ = other.count_;
    other.count_ = count;
  }
  RegistryPlace* places_ = nullptr;
  int count_ = 0;
};

// What the index keeps in each record.
struct RegistryLinks {
  int position = 0;         // the record's position in g_WindowRegistry
  RegistryPlace window;     // found under the window's address
  RegistryPlaces elements;  // found under each element's identity
};

// A table from key to the first place under it: open addressing on a
// power-of-two number of slots, on the module's heap.
class RegistryKeyTable {
public:
  RegistryKeyTable() = default;
  ~RegistryKeyTable() { VEKModuleMemory::Free(slots_); }
  RegistryKeyTable(const RegistryKeyTable&) = delete;
  RegistryKeyTable& operator=(const RegistryKeyTable&) = delete;

  // The first place under key, or null. (Inline: a display runs it.)
  RegistryPlace* First(const void* key) const noexcept {
    if (!slots_) return nullptr;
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

private:
  struct Slot {
    const void* key;
    RegistryPlace* first;  // null: a free slot
  };
  unsigned Home(const void* key) const noexcept {
    const auto bits = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(key));
    return static_cast<unsigned>((bits * 0x9E3779B97F4A7C15ULL) >> shift_) & mask_;
  }
  Slot* SlotOf(const void* key) const noexcept;
  bool Grow() noexcept;

  Slot* slots_ = nullptr;
  unsigned mask_ = 0;
  unsigned shift_ = 64;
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
