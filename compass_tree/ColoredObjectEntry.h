// An element of a window's object index: one coloured object and its 1-based
// position in the colouring's lists (the index into red, green, blue, T).
#pragma once

#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

struct ColoredObjectEntry {
  VEK_MODULE_HEAP

  VEKBaseUnknown_var object;  // holds a reference while the entry lives
  int position = 0;
  // The name the window's icon-name cache holds for the object's exact
  // colour, once a display has found or cached it; null until then. The
  // entry lives only as long as its colouring: the values it was read from
  // and the cache entry, from which nothing is ever evicted and which is
  // emptied only when the colouring (and with it this entry) is taken off,
  // stay as they were, so a later lookup of the colour would give the same
  // name.
  const VEKUnicodeString* cachedIconName = nullptr;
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
