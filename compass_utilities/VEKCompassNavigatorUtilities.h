// Compass utilities for other modules: drive the current window's compass.
#pragma once

#include "VEKCompassNavigatorExport.h"
#include "VEKStrings.h"

class VEK_EXPORT VEKCompassNavigatorUtilities {
public:
  VEKCompassNavigatorUtilities() = delete;

  // Activates the quadrant named quadrantId ("North", "East", "South",
  // "West") of the current window's compass, with its full identifier.
  static long ActivateQuadrantById(const VEKString& quadrantId, const VEKString& fullId);
  // The same, with the quadrant name taken from between the first two "_".
  static long RefreshCompass(const VEKString& fullId);
  // 1 when lateType has an implementation of quadrant rendering, else 0.
  static unsigned char CheckQuadrantImplementation(const VEKString& lateType);
};
