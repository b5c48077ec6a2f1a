// Entry points through which the host registers document windows and has
// their tree nodes' icons set by the compass colouring.
#pragma once

#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKCompassNavigatorExport.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

class VEK_EXPORT VEKCompassInTreeEnabler {
public:
  VEKCompassInTreeEnabler() = default;
  VEKCompassInTreeEnabler(const VEKCompassInTreeEnabler&) = default;
  VEKCompassInTreeEnabler& operator=(const VEKCompassInTreeEnabler& other);      // does nothing
  VEKCompassInTreeEnabler& operator=(VEKCompassInTreeEnabler&& other) noexcept;  // does nothing

  static void RegisterWindow(VEKFrmWindow* window);
  static void UnregisterWindow(VEKFrmWindow* window);

  // Sets the icons of the tree node nodeObject: the colour icon of the first
  // coloured candidate with defaultIcon as secondary icon, or defaultIcon.
  static void NodeIconDisplay2(VEKListValVEKBaseUnknown_var& objects, VEKBaseUnknown* nodeObject,
                               const VEKUnicodeString& defaultIcon);
  // The same with one candidate; a null candidate leaves the node untouched.
  static void NodeIconDisplay(VEKBaseUnknown* candidate, VEKBaseUnknown* nodeObject,
                              const VEKUnicodeString& defaultIcon);
};
