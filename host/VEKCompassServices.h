// The host's 3D compass interfaces, as a document window answers them.
#pragma once

#include "VEKHostExport.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

// These identifiers differ from one another only in their last byte.
extern VEK_HOST_API const IID IID_VEKIPLMCompassBehaviorMngt;
extern VEK_HOST_API const IID IID_VEKIPLMCompassQuadrantsCustomizationMngt;
extern VEK_HOST_API const IID IID_VEKIPLMCompassOpennessQuadrantRendering;

// A window creates a new object for each successful query of this interface, so two queries give
// two pointers that act on the same window.
class VEK_HOST_API VEKIPLMCompassBehaviorMngt : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIPLMCompassBehaviorMngt)
public:
  virtual HRESULT SetActiveQuadrant(int& quadrant) = 0;
  virtual HRESULT UpdateBehavior(int mode) = 0;
};

class VEK_HOST_API VEKIPLMCompassQuadrantsCustomizationMngt : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIPLMCompassQuadrantsCustomizationMngt)
public:
  virtual HRESULT SetQuadrantIds(const VEKString& quadrantId, const VEKString& fullId) = 0;
};

// Adds no methods of its own; VEKFrmWindow passes queries for it on to its base class.
class VEK_HOST_API VEKIPLMCompassOpennessQuadrantRendering : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIPLMCompassOpennessQuadrantRendering)
};
