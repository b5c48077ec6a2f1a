/*
 * Frees the records directly instead of through the manager, so teardown asks no window or object
 * to redraw.
 */
#include "VEKCompassTreeTesting.h"

#include "ColorPalette.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeManager.h"
#include "WindowColoringRecord.h"
#include "WindowRegistryIndex.h"

void VEKCompassTreeTesting::ResetModuleState() {
  VEKModuleMemory::FailAllocation(0);
  for (int i = 1; i <= g_WindowRegistry.Size(); ++i) {
    auto* record = static_cast<WindowColoringRecord*>(g_WindowRegistry[i]);
    if (!record) continue;
    // The record holds its index by raw pointer, so deleting the record alone would leak the table
    // and its entries.
    record->ClearObjectIndex();
    record->ClearIconNameCache();
    delete record;
  }
  g_WindowRegistry.RemoveAll(VEKCollec::ReleaseAllocation);
  // Clear frees the slot tables without following their pointers, which lead into the records just
  // deleted.
  g_WindowRegistryIndex.Clear();
  ReleaseColorPalette();
  delete g_pCompassInTreeManager;
  g_pCompassInTreeManager = nullptr;
  g_iRegisteredWindowCount = 0;
  g_iActivationCount = 0;
  g_bIsOneQuadrantActivated = 0;
}
