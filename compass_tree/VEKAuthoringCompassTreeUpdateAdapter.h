// The module's implementation of the compass tree-update interface. It
// extends a document window: GetImpl(0) of the adapter is the window.
#pragma once

#include "VEKCollections.h"
#include "VEKCompassNavigatorExport.h"
#include "VEKNavigationTree.h"

class VEK_EXPORT VEKAuthoringCompassTreeUpdateAdapter : public VEKAdapterIPLMCompassTreeUpdate {
public:
  VEKAuthoringCompassTreeUpdateAdapter();
  ~VEKAuthoringCompassTreeUpdateAdapter() override;

  // Colours the window's tree: one red, green, blue and T value per object.
  // Always 0.
  long SetTreeRGBTForQuadrant(const VEKListPtrVEKBaseUnknown* objects, const VEKRawCollint& red,
                              const VEKRawCollint& green, const VEKRawCollint& blue,
                              const VEKRawCollint& transparency) override;
  // Takes the colouring off again. Always 0.
  long ResetTreeRGBTForQuadrant() override;
};

// 1 while a quadrant colouring is applied (see the colouring's writers).
// (The module's own files see it declared in CompassTreeState.h.)
extern "C++" VEK_EXPORT unsigned char g_bIsOneQuadrantActivated;
