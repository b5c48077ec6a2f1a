// Host collections. Positions are 1-based. Raw lists hold pointers they never
// free; value lists hold copies; VEKHashTable holds caller-owned pointers.
#pragma once

#include <cstddef>
#include <vector>

#include "VEKHostExport.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

namespace VEKCollec {
enum MemoryHandling { KeepAllocation = 0, ReleaseAllocation = 1 };
}

// Raises the host's index error for a position outside 1..size.
[[noreturn]] VEK_HOST_API void VEKThrowBadPosition(int position, int size);

// The storage of the host's lists, from the host's heap: raises
// std::bad_alloc when none can be had. A block is given back with the size it
// was taken with.
VEK_HOST_API void* VEKCollecAllocate(std::size_t bytes);
VEK_HOST_API void VEKCollecFree(void* block, std::size_t bytes) noexcept;

template <class T>
struct VEKCollecAllocator {
  using value_type = T;
  VEKCollecAllocator() noexcept = default;
  template <class U>
  VEKCollecAllocator(const VEKCollecAllocator<U>&) noexcept {}
  // The size of an element, often a pointer: the pointer's size is meant.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  static constexpr std::size_t kElementSize = sizeof(T);
  T* allocate(std::size_t n) { return static_cast<T*>(VEKCollecAllocate(n * kElementSize)); }
  void deallocate(T* block, std::size_t n) noexcept { VEKCollecFree(block, n * kElementSize); }
  template <class U>
  bool operator==(const VEKCollecAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
class VEKRawList {
public:
  explicit VEKRawList(int initialSize = 0) {
    if (initialSize > 0) items_.reserve(static_cast<std::size_t>(initialSize));
  }
  VEKRawList(const VEKRawList& other) : items_(other.items_) {}
  VEKRawList(VEKRawList&& other) noexcept = default;
  VEKRawList& operator=(const VEKRawList& other) {
    if (this != &other) items_ = other.items_;
    return *this;
  }
  VEKRawList& operator=(VEKRawList&& other) noexcept = default;
  ~VEKRawList() = default;
  int Size() const { return static_cast<int>(items_.size()); }
  T& operator[](int position) { return items_[Index(position)]; }
  const T& operator[](int position) const { return items_[Index(position)]; }
  void Append(const T& value) { items_.push_back(value); }
  void RemovePosition(int position) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Index(position))); }
  void RemoveAll(VEKCollec::MemoryHandling handling = VEKCollec::ReleaseAllocation) {
    // Swapping with an empty vector frees the storage; shrink_to_fit would
    // instantiate std::ranges::iter_move in every module using the list, a
    // GNU-unique symbol that such a module then exports despite hidden
    // visibility.
    if (handling == VEKCollec::ReleaseAllocation)
      Items().swap(items_);
    else
      items_.clear();
  }
  // 1-based position of the first equal value, or -1.
  int Locate(const T& value) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == value) return static_cast<int>(i) + 1;
    return -1;
  }

private:
  using Items = std::vector<T, VEKCollecAllocator<T>>;
  std::size_t Index(int position) const {
    if (position < 1 || position > Size()) VEKThrowBadPosition(position, Size());
    return static_cast<std::size_t>(position - 1);
  }
  Items items_;
};

using VEKRawCollPV = VEKRawList<void*>;
using VEKRawCollint = VEKRawList<int>;
template <class T>
using VEKListPtr = VEKRawList<T*>;

class VEKBaseUnknown;
class VEKIPLMComponent;
using VEKListPtrVEKBaseUnknown = VEKListPtr<VEKBaseUnknown>;
using VEKListPtrVEKIPLMComponent = VEKListPtr<VEKIPLMComponent>;

template <class T>
using VEKListVal = VEKRawList<T>;
using VEKListValVEKBaseUnknown_var = VEKListVal<VEKBaseUnknown_var>;
using VEKListValVEKUnicodeString = VEKListVal<VEKUnicodeString>;

// Open-addressing hash table of caller-owned pointers.
//
// Both walks give the elements in the order they were inserted, so a walk
// over a large table touches the elements in the order the caller made them
// rather than in hash order. Remove leaves every other element where it is,
// so a walk that removes the element it was just given goes on and still
// reaches every other element once. The table grows only on Insert: the
// initial size is a hint, not a bound. Lookups cost the same at any size.
class VEK_HOST_API VEKHashTable {
public:
  // Must give equal values for elements the compare function calls equal.
  using PFHash = unsigned int (*)(const void* element);
  // 0 means the two elements are equal.
  using PFCompare = int (*)(const void* a, const void* b);

  VEKHashTable(PFHash hash, PFCompare compare, int initialSize = 0);
  ~VEKHashTable();
  VEKHashTable(const VEKHashTable&) = delete;
  VEKHashTable& operator=(const VEKHashTable&) = delete;

  // Nonzero when taken. Refuses null and an element equal to one it holds.
  int Insert(void* element);
  // The held element equal to element, or null.
  void* Locate(const void* element) const;
  // The first held element whose hash is key, or null.
  void* KeyLocate(unsigned int key) const;
  // The element after previous in the table's order; the first one for null.
  void* Next(const void* previous) const;
  // The element at or after the cursor; start with (1, 0). Null at the end.
  // During such a walk the only change the table allows is Remove of the
  // element the walk just returned; any other (Insert, Remove of another
  // element, RemoveAll) followed by Next on the cursor is a host fault, and
  // so is a cursor that did not start at (1, 0).
  void* Next(int& first, int& second) const;
  // Removes the held element that is element or equal to it; returns it, or null.
  void* Remove(const void* element);
  void RemoveAll();
  int Size() const { return count_; }

private:
  friend struct VEKHostState::Access;
  struct Slot {
    void* element;  // null: never used; kTombstone: removed
    unsigned int hash;
    unsigned int order;  // the element's place in order_
  };
  std::size_t Home(unsigned int hash) const;
  std::size_t FindSlot(const void* element, unsigned int hash) const;  // npos if none
  std::size_t PlaceOf(const void* element) const;                      // npos if not held
  void Rebuild(std::size_t entries);

  // What the table knows of a cursor walk under way: the cursor (by the
  // address of its first int) as Next left it, the table's change count then
  // and the element returned.
  struct CursorWalk {
    const int* cursor;
    int first;
    int second;
    unsigned long changes;
    const void* given;
  };
  CursorWalk* StartOrCheckWalk(const int& first, const int& second) const;

  PFHash hash_;
  PFCompare compare_;
  unsigned long changes_ = 0;              // Insert, Remove and RemoveAll that changed the table
  mutable std::vector<CursorWalk> walks_;  // the latest few walks not yet at their end
  std::vector<Slot> slots_;
  std::vector<void*> order_;           // held elements in insertion order; null once removed
  std::size_t budget_ = 0;             // inserts order_ takes before the next rebuild
  mutable std::size_t lastGiven_ = 0;  // place in order_ of what Next(previous) gave last
  int count_ = 0;
};
