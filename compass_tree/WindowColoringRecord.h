// What the module keeps for one registered window: the containers of its
// tree, and the quadrant colouring applied to it.
//
// Plain: isActive false, value arrays and cache empty, objectIndex null.
// Coloured: isActive true, objectIndex non-null.
#pragma once

#include "ColorIconEntry.h"
#include "ColoredObjectEntry.h"
#include "IconNameCacheIndex.h"
#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"
#include "WindowRegistryIndex.h"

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
  // The icon name cached for the exact colour: 0, or E_FAIL on a miss
  // (iconName untouched).
  HRESULT FindCachedIconName(int r, int g, int b, VEKUnicodeString& iconName) const;
  // The cached name itself, or null: no copy is made. Valid until the cache
  // is emptied. (Inline: a display runs it for the first display of each
  // coloured object, which then keeps the name in its index entry.)
  const VEKUnicodeString* CachedIconName(int r, int g, int b) const {
    const auto* entry = static_cast<const ColorIconEntry*>(iconNameIndex.FindEntry(iconNameCache, r, g, b));
    return entry ? &entry->iconName : nullptr;
  }
  // The index entry of the object whose implementation is candidate's, or
  // null. Exact even when two objects share a truncated key.
  ColoredObjectEntry* FindColoredObject(const VEKBaseUnknown_var& candidate) const;
  // Appends entry (null for one that could not be allocated) to the cache and
  // indexes it. The cache is appended to only through this.
  void CacheIconName(ColorIconEntry* entry);
  // Destroys the cache entries and empties the cache and its index.
  void ClearIconNameCache();

  VEKFrmWindow* window = nullptr;
  VEKListValVEKBaseUnknown_var containers;
  bool isActive = false;
  VEKHashTable* objectIndex = nullptr;  // owns its ColoredObjectEntry elements
  VEKRawCollint red;
  VEKRawCollint green;
  VEKRawCollint blue;
  VEKRawCollint transparency;  // stored and emptied with the others, never read
  VEKRawCollPV iconNameCache;  // ColorIconEntry*, owned; null for a failed allocation
  // Positions of iconNameCache by exact colour, kept by CacheIconName and
  // ClearIconNameCache.
  IconNameCacheIndex iconNameIndex;
  // The record's position and identities, kept by g_WindowRegistryIndex.
  RegistryLinks registry;
};
