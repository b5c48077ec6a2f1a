#include "VEKCompassInTreeEnabler.h"

#include "InterfaceQuery.h"
#include "NodeIconDisplay.h"
#include "VEKCompassInTreeManager.h"
#include "VEKModuleResidency.h"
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
  VEKModuleResidency::EnsureResident();  // no host call; see there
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

void VEKCompassInTreeEnabler::NodeIconDisplay2(VEKListValVEKBaseUnknown_var& objects, VEKBaseUnknown* nodeObject,
                                               const VEKUnicodeString& defaultIcon) {
  const VEKIGraphNode_var node = QueryInterfaceOf<VEKIGraphNode>(nodeObject, IID_VEKIGraphNode);
  if (!node) return;
  node->ResetNodePixmaps();
  if (g_pCompassInTreeManager && g_bIsOneQuadrantActivated &&
      NodeIconDisplay::SetColorIcons(*node, objects, defaultIcon))
    return;
  node->SetNodePixmap(defaultIcon);
}

void VEKCompassInTreeEnabler::NodeIconDisplay(VEKBaseUnknown* candidate, VEKBaseUnknown* nodeObject,
                                              const VEKUnicodeString& defaultIcon) {
  if (!candidate) return;
  VEKListValVEKBaseUnknown_var objects;
  objects.Append(VEKBaseUnknown_var(candidate));
  NodeIconDisplay2(objects, nodeObject, defaultIcon);
}
