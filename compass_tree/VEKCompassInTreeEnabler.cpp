#include "VEKCompassInTreeEnabler.h"

#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeManager.h"
#include "VEKNavigationTree.h"

VEKCompassInTreeEnabler& VEKCompassInTreeEnabler::operator=(const VEKCompassInTreeEnabler&) = default;
VEKCompassInTreeEnabler& VEKCompassInTreeEnabler::operator=(VEKCompassInTreeEnabler&&) noexcept { return *this; }

namespace {
// The manager a registration made, taken back when the registration raises.
struct ManagerMadeForRegistration {
  bool made = false;
  ~ManagerMadeForRegistration() {
    if (!made) return;
    delete g_pCompassInTreeManager;
    g_pCompassInTreeManager = nullptr;
  }
};
}  // namespace

// The registration is counted once its record is in the registry: a host
// call that raises while the record is added leaves the count, the registry
// and the manager as they were.
void VEKCompassInTreeEnabler::RegisterWindow(VEKFrmWindow* window) {
  ManagerMadeForRegistration made;
  if (!g_pCompassInTreeManager) {
    g_pCompassInTreeManager = new VEKCompassInTreeManager;
    made.made = g_pCompassInTreeManager != nullptr;
  }
  if (g_pCompassInTreeManager) g_pCompassInTreeManager->AddWindowRecord(window);
  ++g_iRegisteredWindowCount;
  made.made = false;
}

void VEKCompassInTreeEnabler::UnregisterWindow(VEKFrmWindow* window) {
  if (g_pCompassInTreeManager) g_pCompassInTreeManager->RemoveWindowRecord(window);
  --g_iRegisteredWindowCount;
  if (g_iRegisteredWindowCount <= 0 && g_pCompassInTreeManager) {
    delete g_pCompassInTreeManager;
    g_pCompassInTreeManager = nullptr;
  }
}

// NodeIconDisplay2 and NodeIconDisplay are defined with the display path
// (NodeIconDisplay.cpp).
