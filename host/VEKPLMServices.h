// The host's PLM services: components, their PLM identificators, and the 3D
// resolution space that finds the loaded component of an identificator.
#pragma once

#include <string>

#include "VEKHostExport.h"
#include "VEKObjectModel.h"

extern VEK_HOST_API const IID IID_VEKIPLMComponent;
extern VEK_HOST_API const IID IID_VEKIAdpPLMIdentificator;
extern VEK_HOST_API const IID IID_VEKIPLMSpace;

class VEK_HOST_API VEKIAdpPLMIdentificator : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIAdpPLMIdentificator)
public:
  // same is set nonzero when both identify the same PLM object; a negative
  // result, same left as it was, when other is not an identificator.
  virtual HRESULT IsSame(VEKIAdpPLMIdentificator* other, unsigned char& same) = 0;
  virtual unsigned int Hash() = 0;  // equal for the same PLM object
};

class VEK_HOST_API VEKIPLMComponent : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIPLMComponent)
public:
  // The identificator with a reference; a negative result, identificator
  // left as it was, when there is none.
  virtual HRESULT GetIdentificator(VEKIAdpPLMIdentificator*& identificator) = 0;
};
using VEKIPLMComponent_var = VEKTypedVar<VEKIPLMComponent>;

class VEK_HOST_API VEKIPLMSpace : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIPLMSpace)
public:
  // The loaded component of identificator, with a reference, in *found; a
  // negative result, *found left as it was, when it does not resolve.
  virtual HRESULT Resolve(VEKIAdpPLMIdentificator* identificator, const IID& iid, void** found) = 0;
};

class VEK_HOST_API VEKPLMSpaceServices {
public:
  enum SpaceType { Vek3DSpace = 1 };
  static HRESULT GetResolutionSpace(VEKIPLMSpace*& space, int type, SpaceType which);

private:
  friend struct VEKHostState::Access;
  // Whether the session's 3D space can be had.
  static void SetAvailable(bool available);
};
