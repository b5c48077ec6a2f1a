#include "VEKCompassInTreeEnabler.h"

#include <cstring>

#include "InterfaceQuery.h"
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

namespace {

// The colour icon with the default icon as secondary icon; false when the
// node is to show its default icon. Neither name is copied when it need not
// be: this runs for every node the host draws.
bool SetColorIcons(VEKIGraphNode& node, VEKListValVEKBaseUnknown_var& objects, const VEKUnicodeString& defaultIcon) {
  HRESULT hr = S_OK;
  VEKUnicodeString formed;
  const VEKUnicodeString* colorIcon = g_pCompassInTreeManager->NodeColorIconName(&node, objects, formed, hr);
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
