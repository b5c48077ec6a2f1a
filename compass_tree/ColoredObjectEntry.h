// An element of a window's object index: one coloured object and its 1-based
// position in the colouring's lists (the index into red, green, blue, T).
#pragma once

#include <cassert>
#include <cstdint>

#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

struct ColoredObjectEntry {
  VEK_MODULE_HEAP

  // The name the window's icon-name cache holds for the object's exact
  // colour, once a display has found or cached it there; null until then.
  // generation is the cache's generation when it is asked. The entry lives
  // only as long as its colouring, and the values it was read from stay as
  // they were; the cache only grows, and its record drops every kept name
  // before it empties the cache (the emptying raises the generation). So a
  // kept name is always the cache's own, which a debug build checks.
  const VEKUnicodeString* KeptIconName(std::uint32_t generation) const {
    assert(!keptIconName_ || keptGeneration_ == generation);
    static_cast<void>(generation);
    return keptIconName_;
  }
  void KeepIconName(const VEKUnicodeString* name, std::uint32_t generation) {
    keptIconName_ = name;
    keptGeneration_ = generation;
  }
  // For the record that empties the cache.
  void DropIconName() { keptIconName_ = nullptr; }

  VEKBaseUnknown_var object;  // holds a reference while the entry lives
  int position = 0;

private:
  std::uint32_t keptGeneration_ = 0;
  const VEKUnicodeString* keptIconName_ = nullptr;
};

// The index key of an object: the address of its implementation object
// (GetImpl(0)) converted to unsigned int. On a 64-bit target two objects can
// share a key; see FindColoredObject for the exact lookup.
unsigned int ColoredObjectKey(const VEKBaseUnknown* implementation);

// The hash function of the object index: 0 for a null element; an entry with
// a null handle raises the host's null-handle error.
unsigned int HashColoredObject(const void* element);

// The compare function of the object index: 0 when both entries hold the same
// implementation object (or either element is null), else 1. An entry with a
// null handle raises the host's null-handle error (the first entry's first).
int CompareColoredObjects(const void* first, const void* second);
