// The node icon display, which the host runs for every tree node it draws:
// the entry points, the colour icon name of a node and the lookups on its
// way (the window holding the node's container, the first coloured candidate,
// the cached name). They share this one translation unit so that a display
// compiles into one function with its lookups inline, calling out only to
// the host.
#include <cstring>
#include <optional>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "ColoredObjectEntry.h"
#include "InterfaceQuery.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassInTreeManager.h"
#include "VEKNavigationTree.h"
#include "WindowColoringRecord.h"

namespace {

WindowColoringRecord* RecordAt(int position) { return static_cast<WindowColoringRecord*>(g_WindowRegistry[position]); }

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

// The entry of index holding the object whose implementation is candidate's,
// or null. KeyLocate finds an entry by the truncated key alone, which two
// objects can share on a 64-bit target: the entry found is the candidate's
// when it holds the candidate's very pointer or its implementation is the
// candidate's; when it is another object's, the table is searched again with
// the full identity. Neither handle is null here (an entry always holds its
// object), so both are read without the handle's checked access, a host call
// each.
inline ColoredObjectEntry* ColoredEntryOf(const VEKHashTable& index, const VEKBaseUnknown_var& candidate) {
  VEKBaseUnknown* object = candidate.GetPointer();
  VEKBaseUnknown* implementation = object->GetImpl(0);
  auto* found = static_cast<ColoredObjectEntry*>(index.KeyLocate(ColoredObjectKey(implementation)));
  if (!found) return nullptr;
  VEKBaseUnknown* held = found->object.GetPointer();
  if (held == object || held->GetImpl(0) == implementation) return found;
  ColoredObjectEntry probe;
  probe.object = candidate;
  return static_cast<ColoredObjectEntry*>(index.Locate(&probe));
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
    if (ColoredObjectEntry* entry = ColoredEntryOf(*record.objectIndex, candidate)) return entry;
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
  if (entry->cachedIconName) return entry->cachedIconName;
  if (!ColorsReach(*record, entry->position)) {
    hr = E_FAIL;
    return nullptr;
  }
  const int r = record->red[entry->position];
  const int g = record->green[entry->position];
  const int b = record->blue[entry->position];

  if (const VEKUnicodeString* cached = record->CachedIconName(r, g, b)) {
    entry->cachedIconName = cached;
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
  entry->cachedIconName = &held->iconName;
  return entry->cachedIconName;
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

}  // namespace

int VEKCompassInTreeManager::FindRecordByContainer(const VEKINavigContainer_var& container) {
  if (!g_WindowRegistryIndex.Follows()) return WalkRegistryForContainer(container);
  VEKBaseUnknown* wanted = container.GetPointer();
  if (!wanted) return -1;
  const RegistryPlace* place = IndexedPlaceHolding(wanted);
  return place ? place->record->registry.position : -1;
}

ColoredObjectEntry* WindowColoringRecord::FindColoredObject(const VEKBaseUnknown_var& candidate) const {
  if (!objectIndex || !candidate) return nullptr;
  return ColoredEntryOf(*objectIndex, candidate);
}

HRESULT VEKCompassInTreeManager::ComputeNodeColorIconName(VEKIGraphNode* node, VEKListValVEKBaseUnknown_var& objects,
                                                          VEKUnicodeString& iconName) {
  HRESULT hr = S_OK;
  std::optional<VEKUnicodeString> formed;
  if (const VEKUnicodeString* name = NodeColorIconName(node, objects, formed, hr)) iconName = *name;
  return hr;
}

void VEKCompassInTreeEnabler::NodeIconDisplay2(VEKListValVEKBaseUnknown_var& objects, VEKBaseUnknown* nodeObject,
                                               const VEKUnicodeString& defaultIcon) {
  const VEKIGraphNode_var node = QueryInterfaceOf<VEKIGraphNode>(nodeObject, IID_VEKIGraphNode);
  if (!node) return;
  node->ResetNodePixmaps();
  if (g_pCompassInTreeManager && g_bIsOneQuadrantActivated && SetColorIcons(*node, objects, defaultIcon)) return;
  node->SetNodePixmap(defaultIcon);
}

void VEKCompassInTreeEnabler::NodeIconDisplay(VEKBaseUnknown* candidate, VEKBaseUnknown* nodeObject,
                                              const VEKUnicodeString& defaultIcon) {
  if (!candidate) return;
  VEKListValVEKBaseUnknown_var objects;
  objects.Append(VEKBaseUnknown_var(candidate));
  NodeIconDisplay2(objects, nodeObject, defaultIcon);
}
