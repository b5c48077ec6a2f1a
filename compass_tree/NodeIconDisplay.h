// The node icon display's way, which the host runs for every tree node it
// draws: the colour icon name of a node and the lookups on it (the window
// holding the node's container, the first coloured candidate, the cached
// name). Inline, so that the enabler's display entry points and the manager's
// ComputeNodeColorIconName each compile into one function with their lookups
// inline, calling out only to the host.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "ColoredObjectEntry.h"
#include "CompassTreeState.h"
#include "InterfaceQuery.h"
#include "VEKNavigationTree.h"
#include "WindowColoringRecord.h"
#include "WindowRegistryIndex.h"

namespace NodeIconDisplay {

inline WindowColoringRecord* RecordAt(int position) {
  return static_cast<WindowColoringRecord*>(g_WindowRegistry[position]);
}

// The walk's answer from the index: the first of the places that hold the
// container's identity, in registry order, whose element's handle, built and
// compared as the walk does, matches (a handle that designates no navigation
// container matches nothing, and a listed component that is not one is
// passed over); null if none. wanted is not null.
inline const RegistryPlace* IndexedPlaceHolding(VEKBaseUnknown* wanted) {
  for (const RegistryPlace* place = g_WindowRegistryIndex.FirstOfContainer(wanted->GetImpl(0)); place;
       place = place->next) {
    const VEKINavigContainer_var held = QueryInterfaceOf<VEKINavigContainer>(place->element, IID_VEKINavigContainer);
    if (held && held == wanted) return place;
  }
  return nullptr;
}

// The record of the first registered window whose containers hold the
// container, or null: the place found in the index holds the record itself.
inline WindowColoringRecord* RecordHolding(const VEKINavigContainer_var& container) {
  if (!g_WindowRegistryIndex.Follows()) {
    const int position = WalkRegistryForContainer(container);
    return position == -1 ? nullptr : RecordAt(position);
  }
  VEKBaseUnknown* wanted = container.GetPointer();
  if (!wanted) return nullptr;
  const RegistryPlace* place = IndexedPlaceHolding(wanted);
  return place ? place->record : nullptr;
}

// The index entry of the first candidate that is coloured; null handles are
// passed over. The list's size is read again after each candidate. The
// candidate is read in place: nothing can change the list during the lookup,
// and a copy would cost two reference counts a node drawn.
inline ColoredObjectEntry* FirstColoredCandidate(const WindowColoringRecord& record,
                                                 VEKListValVEKBaseUnknown_var& objects) {
  if (!record.objectIndex) return nullptr;
  for (int i = 1; i <= objects.Size(); ++i) {
    const VEKBaseUnknown_var& candidate = objects[i];
    if (!candidate) continue;
    if (ColoredObjectEntry* entry = record.FindColoredObject(candidate)) return entry;
  }
  return nullptr;
}

// Every array is read at the position, so each must reach it.
inline bool ColorsReach(const WindowColoringRecord& record, int position) {
  return position >= 1 && record.red.Size() >= position && record.green.Size() >= position &&
         record.blue.Size() >= position;
}

// The colour icon name of the node's first coloured candidate, without a
// copy: the cached name itself (valid until the cache is emptied, which no
// display does), or the name formed into formed when it could not be cached;
// null on every path that gives no name. hr is the result of the name's
// computation.
[[gnu::always_inline]] inline const VEKUnicodeString* NodeColorIconName(VEKIGraphNode* node,
                                                                        VEKListValVEKBaseUnknown_var& objects,
                                                                        std::optional<VEKUnicodeString>& formed,
                                                                        HRESULT& hr) {
  hr = S_OK;
  if (!node || objects.Size() == 0) return nullptr;
  const HandedReference container(node->GetNodeContainer());
  if (!container.get()) return nullptr;
  WindowColoringRecord* record =
      RecordHolding(QueryInterfaceOf<VEKINavigContainer>(container.get(), IID_VEKINavigContainer));
  if (!record || !record->isActive) return nullptr;

  ColoredObjectEntry* entry = FirstColoredCandidate(*record, objects);
  // With an array empty every outcome is a failure; a found candidate's
  // position reaches every array only when none is empty, so the arrays are
  // tested for emptiness only when no candidate is found.
  if (!entry) {
    if (record->red.Size() == 0 || record->green.Size() == 0 || record->blue.Size() == 0) hr = E_FAIL;
    return nullptr;
  }
  // Found or cached once, the name is kept in the entry (see there).
  const std::uint32_t generation = record->iconNameCache.Generation();
  if (const VEKUnicodeString* kept = entry->KeptIconName(generation)) return kept;
  if (!ColorsReach(*record, entry->position)) {
    hr = E_FAIL;
    return nullptr;
  }
  const int r = record->red[entry->position];
  const int g = record->green[entry->position];
  const int b = record->blue[entry->position];

  const VEKUnicodeString* cached = nullptr;
  if (record->FindCachedIconName(r, g, b, cached) == S_OK) {
    entry->KeepIconName(cached, generation);
    return cached;
  }
  formed.emplace();
  hr = GetNearestPaletteIconName(r, g, b, *formed);
  if (VEKFailed(hr)) return nullptr;
  // A cache entry that cannot be allocated leaves an empty position: the name
  // is used all the same and searched for again next time.
  VEKModuleMemory::Owner<ColorIconEntry> cachedEntry(new ColorIconEntry(r, g, b, *formed));
  record->CacheIconName(cachedEntry.get());
  ColorIconEntry* held = cachedEntry.release();
  if (!held) return &*formed;
  entry->KeepIconName(&held->iconName, generation);
  return &held->iconName;
}

// The colour icon with the default icon as secondary icon; false when the
// node is to show its default icon. Neither name is copied when it need not
// be.
[[gnu::always_inline]] inline bool SetColorIcons(VEKIGraphNode& node, VEKListValVEKBaseUnknown_var& objects,
                                                 const VEKUnicodeString& defaultIcon) {
  HRESULT hr = S_OK;
  std::optional<VEKUnicodeString> formed;
  const VEKUnicodeString* colorIcon = NodeColorIconName(&node, objects, formed, hr);
  if (VEKFailed(hr) || !colorIcon || colorIcon->IsEmpty()) return false;
  node.SetNodePixmap(*colorIcon);
  const char* valid = VEKGraphNode::isPixmapNameValid(static_cast<const char*>(defaultIcon));
  if (valid && std::strcmp(valid, defaultIcon) == 0) {
    node.SetNodeSecondaryPixmap(defaultIcon, 0, 0, 1);
  } else {
    VEKUnicodeString secondary(valid);
    node.SetNodeSecondaryPixmap(secondary, 0, 0, 1);
  }
  return true;
}

}  // namespace NodeIconDisplay
