#include "VEKCompassInTreeManager.h"

#include <optional>
#include <utility>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "ColoredObjectEntry.h"
#include "InterfaceQuery.h"
#include "NodeIconDisplay.h"
#include "VEKIGraphContainerAccess.h"
#include "WindowColoringRecord.h"
#include "WindowRegistryIndex.h"

// g_WindowRegistry is defined with the module's other load-time state, in
// the order its initialisation needs (VEKCompassNavigatorModule.cpp).
VEKCompassInTreeManager* g_pCompassInTreeManager = nullptr;
int g_iRegisteredWindowCount = 0;
int g_iActivationCount = 0;

namespace {

WindowColoringRecord* RecordAt(int position) { return static_cast<WindowColoringRecord*>(g_WindowRegistry[position]); }

// The containers the window hands out now into containers; false, and
// containers untouched, when the window does not answer
// VEKIGraphContainerAccess.
bool AskContainers(VEKFrmWindow* window, VEKListValVEKBaseUnknown_var& containers) {
  void* out = nullptr;
  if (window->QueryInterface(IID_VEKIGraphContainerAccess, &out) < 0 || !out) return false;
  VEKTypedVar<VEKIGraphContainerAccess> access =
      VEKTypedVar<VEKIGraphContainerAccess>::Adopt(static_cast<VEKIGraphContainerAccess*>(out));
  access->GetContainers(containers);
  return true;
}

// One entry a listed object, at its position. Null pointers get none, and so
// does an object whose entry cannot be allocated or that the table refuses
// (an object listed again keeps its first position).
void FillObjectIndex(VEKHashTable& index, const VEKListPtrVEKBaseUnknown& objects) {
  for (int i = 1; i <= objects.Size(); ++i) {
    if (!objects[i]) continue;
    VEKBaseUnknown_var object(objects[i]);
    VEKModuleMemory::Owner<ColoredObjectEntry> entry(new ColoredObjectEntry());
    if (!entry) continue;
    entry->position = i;
    entry->object = object;
    if (index.Insert(entry.get())) entry.release();
  }
}

void EmptyValueArrays(WindowColoringRecord& record) {
  record.red.RemoveAll(VEKCollec::ReleaseAllocation);
  record.green.RemoveAll(VEKCollec::ReleaseAllocation);
  record.blue.RemoveAll(VEKCollec::ReleaseAllocation);
  record.transparency.RemoveAll(VEKCollec::ReleaseAllocation);
}

}  // namespace

VEKCompassInTreeManager::VEKCompassInTreeManager() { g_bIsOneQuadrantActivated = 0; }

VEKCompassInTreeManager::~VEKCompassInTreeManager() = default;

void VEKCompassInTreeManager::AddWindowRecord(VEKFrmWindow* window) {
  VEKModuleMemory::Owner<WindowColoringRecord> record(new WindowColoringRecord());
  if (!record) return;
  record->window = window;
  g_WindowRegistry.Append(record.get());
  g_WindowRegistryIndex.Added(*record.release());
}

int VEKCompassInTreeManager::FindRecordByWindow(const void* window) {
  if (!g_WindowRegistryIndex.Follows()) return WalkRegistryForWindow(window);
  const RegistryPlace* place = g_WindowRegistryIndex.FirstOfWindow(window);
  return place ? place->record->registry.position : -1;
}

int VEKCompassInTreeManager::FindRecordByContainer(const VEKINavigContainer_var& container) {
  if (!g_WindowRegistryIndex.Follows()) return WalkRegistryForContainer(container);
  VEKBaseUnknown* wanted = container.GetPointer();
  if (!wanted) return -1;
  const RegistryPlace* place = NodeIconDisplay::IndexedPlaceHolding(wanted);
  return place ? place->record->registry.position : -1;
}

void VEKCompassInTreeManager::RemoveWindowRecord(VEKFrmWindow* window) {
  ResetWindowColors(window, false);
  int position = FindRecordByWindow(window);
  if (position != -1) {
    WindowColoringRecord* record = RecordAt(position);
    g_WindowRegistryIndex.Leaving(*record);
    delete record;
    g_WindowRegistry.RemovePosition(position);
    g_WindowRegistryIndex.Removed(position);
  }
  if (g_WindowRegistry.Size() == 0) ReleaseColorPalette();
}

// Everything the setting needs from the host (the new index and its entries,
// the containers, the copies of the arrays) is had before anything changes:
// when the index cannot be allocated the setting fails as a whole and the
// record keeps what it held, and a host call that raises on the way leaves
// the record, the count and the flag as they were. The redraws come last: a
// raise out of one leaves the record coloured.
void VEKCompassInTreeManager::SetWindowColors(const void* window, const VEKListPtrVEKBaseUnknown* objects,
                                              const VEKRawCollint& red, const VEKRawCollint& green,
                                              const VEKRawCollint& blue, const VEKRawCollint& transparency) {
  if (!objects || objects->Size() == 0) return;
  if (ColorPalette.Size() == 0) BuildColorPalette();
  if (!window) return;
  int position = FindRecordByWindow(window);
  if (position == -1) return;
  WindowColoringRecord& record = *RecordAt(position);
  ObjectIndexOwner index(VEKModuleMemory::New<VEKHashTable>(HashColoredObject, CompareColoredObjects, objects->Size()));
  if (!index.get()) return;
  FillObjectIndex(*index.get(), *objects);
  VEKListValVEKBaseUnknown_var containers;
  const bool answered = AskContainers(record.window, containers);
  RegistryPlaces places;
  if (answered && !places.Prepare(containers)) return;
  VEKRawCollint redCopy(red);
  VEKRawCollint greenCopy(green);
  VEKRawCollint blueCopy(blue);
  VEKRawCollint transparencyCopy(transparency);

  // Nothing below raises until the redraws.
  ++g_iActivationCount;
  g_bIsOneQuadrantActivated = 1;
  if (answered) {
    g_WindowRegistryIndex.Replace(record, std::move(places));
    record.containers = std::move(containers);
  }
  record.isActive = true;
  record.red = std::move(redCopy);
  record.green = std::move(greenCopy);
  record.blue = std::move(blueCopy);
  record.transparency = std::move(transparencyCopy);
  record.ClearObjectIndex();
  record.objectIndex = index.release();
  record.RedrawColoredObjects();
}

// The record is plain before the redraws, which walk the index it held: a
// host call that raises during them leaves the record plain, and the index
// is destroyed all the same.
void VEKCompassInTreeManager::ResetWindowColors(const void* window, bool redraw) {
  int position = FindRecordByWindow(window);
  if (position == -1) return;
  WindowColoringRecord& record = *RecordAt(position);
  if (!record.isActive) return;

  if (--g_iActivationCount <= 0) g_bIsOneQuadrantActivated = 0;
  record.isActive = false;
  EmptyValueArrays(record);
  ObjectIndexOwner index(record.objectIndex);
  record.objectIndex = nullptr;
  record.ClearIconNameCache();
  if (redraw && index.get()) RedrawIndexedObjects(*index.get());
}

HRESULT VEKCompassInTreeManager::ComputeNodeColorIconName(VEKIGraphNode* node, VEKListValVEKBaseUnknown_var& objects,
                                                          VEKUnicodeString& iconName) {
  HRESULT hr = S_OK;
  std::optional<VEKUnicodeString> formed;
  if (const VEKUnicodeString* name = NodeIconDisplay::NodeColorIconName(node, objects, formed, hr)) iconName = *name;
  return hr;
}
