/*
 * Passes the colouring calls made on a document window to a stack-built manager, which finds the
 * window's record by address in the shared registry, so the colouring outlives the manager.
 */
#include "VEKAuthoringCompassTreeUpdateAdapter.h"

#include "VEKCompassInTreeManager.h"

unsigned char g_bIsOneQuadrantActivated = 0;

VEKAuthoringCompassTreeUpdateAdapter::VEKAuthoringCompassTreeUpdateAdapter() = default;
VEKAuthoringCompassTreeUpdateAdapter::~VEKAuthoringCompassTreeUpdateAdapter() = default;

// Each call works through a transient manager, whose construction clears
// g_bIsOneQuadrantActivated before anything else is done.
long VEKAuthoringCompassTreeUpdateAdapter::SetTreeRGBTForQuadrant(const VEKListPtrVEKBaseUnknown* objects,
                                                                  const VEKRawCollint& red, const VEKRawCollint& green,
                                                                  const VEKRawCollint& blue,
                                                                  const VEKRawCollint& transparency) {
  VEKCompassInTreeManager manager;
  const void* window = GetImpl(0);
  manager.SetWindowColors(window, objects, red, green, blue, transparency);
  // The manager reports no outcome: an unregistered window, an empty object list or a failed index
  // allocation leaves the record as it was and still gives 0.
  return 0;
}

long VEKAuthoringCompassTreeUpdateAdapter::ResetTreeRGBTForQuadrant() {
  VEKCompassInTreeManager manager;
  const void* window = GetImpl(0);
  // True asks the coloured objects to redraw.
  manager.ResetWindowColors(window, true);
  return 0;
}
