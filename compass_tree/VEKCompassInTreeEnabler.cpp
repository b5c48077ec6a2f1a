#include "VEKCompassInTreeEnabler.h"

#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeManager.h"
#include "VEKNavigationTree.h"

VEKCompassInTreeEnabler& VEKCompassInTreeEnabler::operator=(const VEKCompassInTreeEnabler&) = default;
VEKCompassInTreeEnabler& VEKCompassInTreeEnabler::operator=(VEKCompassInTreeEnabler&&) noexcept { return *this; }

void VEKCompassInTreeEnabler::RegisterWindow(VEKFrmWindow* window) {
  if (!g_pCompassInTreeManager) g_pCompassInTreeManager = new VEKCompassInTreeManager;
  ++g_iRegisteredWindowCount;
  if (g_pCompassInTreeManager) g_pCompassInTreeManager->AddWindowRecord(window);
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
// node is to show its default icon.
bool SetColorIcons(VEKIGraphNode& node, VEKListValVEKBaseUnknown_var& objects, const VEKUnicodeString& defaultIcon) {
  VEKUnicodeString colorIcon;
  HRESULT hr = g_pCompassInTreeManager->ComputeNodeColorIconName(&node, objects, colorIcon);
  if (VEKFailed(hr) || !(colorIcon != "")) return false;
  node.SetNodePixmap(colorIcon);
  VEKUnicodeString secondary(VEKGraphNode::isPixmapNameValid(static_cast<const char*>(defaultIcon)));
  node.SetNodeSecondaryPixmap(secondary, 0, 0, 1);
  return true;
}

}  // namespace

void VEKCompassInTreeEnabler::NodeIconDisplay2(VEKListValVEKBaseUnknown_var& objects, VEKBaseUnknown* nodeObject,
                                               const VEKUnicodeString& defaultIcon) {
  VEKIGraphNode_var node(nodeObject);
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
