// What the module keeps for one registered window: the containers of its
// tree, and the quadrant colouring applied to it.
//
// Plain: isActive false, value arrays and cache empty, objectIndex null.
// Coloured: isActive true, objectIndex non-null.
#pragma once

#include "ColorIconEntry.h"
#include "ColoredObjectEntry.h"
#include "IconNameCache.h"
#include "RegistryPlaces.h"
#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

// Destroys an object index: each entry, then the table. Null does nothing.
void DestroyObjectIndex(VEKHashTable* index) noexcept;
// Asks every object of the index that answers VEKIRedrawEvent to redraw.
void RedrawIndexedObjects(const VEKHashTable& index);

// Holds an object index that no record holds yet (or any longer), and
// destroys it unless it was released.
using ObjectIndexOwner = VEKModuleMemory::Owner<VEKHashTable, DestroyObjectIndex>;

struct WindowColoringRecord {
  VEK_MODULE_HEAP

  // Walks the object index destroying each entry, empties it, then destroys
  // the table. Nothing happens while there is no index.
  void ClearObjectIndex();
  // Asks every indexed object that answers VEKIRedrawEvent to redraw.
  void RedrawColoredObjects();
  // The icon name cached for the exact colour: 0 and the cache's own string
  // in iconName (no copy; valid while the record keeps the cache, see
  // IconNameCache), or E_FAIL on a miss (iconName untouched). (Inline: a
  // display runs it for the first display of each coloured object, which
  // then keeps the name in its index entry.)
  HRESULT FindCachedIconName(int r, int g, int b, const VEKUnicodeString*& iconName) const {
    const VEKUnicodeString* cached = iconNameCache.Find(r, g, b);
    if (!cached) return E_FAIL;
    iconName = cached;
    return S_OK;
  }
  // The index entry of the object whose implementation is candidate's, or
  // null (also while there is no index, or for a null handle). KeyLocate
  // finds an entry by the truncated key alone, which two objects can share on
  // a 64-bit target: the entry found is the candidate's when it holds the
  // candidate's very pointer or its implementation is the candidate's; when
  // it is another object's, the table is searched again with the full
  // identity. Neither handle is null past the test (an entry always holds its
  // object), so both are read without the handle's checked access, a host
  // call each. (Inline: a display runs it for each candidate.)
  ColoredObjectEntry* FindColoredObject(const VEKBaseUnknown_var& candidate) const {
    if (!objectIndex || !candidate) return nullptr;
    VEKBaseUnknown* object = candidate.GetPointer();
    VEKBaseUnknown* implementation = object->GetImpl(0);
    auto* found = static_cast<ColoredObjectEntry*>(objectIndex->KeyLocate(ColoredObjectKey(implementation)));
    if (!found) return nullptr;
    VEKBaseUnknown* held = found->object.GetPointer();
    if (held == object || held->GetImpl(0) == implementation) return found;
    ColoredObjectEntry probe;
    probe.object = candidate;
    return static_cast<ColoredObjectEntry*>(objectIndex->Locate(&probe));
  }
  // Appends entry (null for one that could not be allocated) to the cache,
  // which takes it over and indexes it.
  void CacheIconName(ColorIconEntry* entry) { iconNameCache.Add(entry); }
  // Drops the name every indexed object keeps, then destroys the cache
  // entries and empties the cache and its index: the one way to empty it.
  void ClearIconNameCache();

  VEKFrmWindow* window = nullptr;
  VEKListValVEKBaseUnknown_var containers;
  bool isActive = false;
  VEKHashTable* objectIndex = nullptr;  // owns its ColoredObjectEntry elements
  VEKRawCollint red;
  VEKRawCollint green;
  VEKRawCollint blue;
  VEKRawCollint transparency;   // stored and emptied with the others, never read
  IconNameCache iconNameCache;  // exact colour -> icon name, with its index
  // The record's position and identities, kept by g_WindowRegistryIndex.
  RegistryLinks registry;
};
