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
  // Host side: whether the session's 3D space can be had.
  static void SetAvailable(bool available);
};

// A PLM identity: two identificators with the same text are the same object.
class VEK_HOST_API VEKPLMIdentificator : public VEKIAdpPLMIdentificator {
  VEK_DECLARE_METACLASS(VEKPLMIdentificator)
public:
  explicit VEKPLMIdentificator(const char* plmId);
  HRESULT IsSame(VEKIAdpPLMIdentificator* other, unsigned char& same) override;
  unsigned int Hash() override;
  const std::string& Id() const { return id_; }

private:
  std::string id_;
  unsigned int hash_ = 0;  // of id_, made with the identificator
};

// A PLM component of the session. It may have a PLM identity (shared with
// other components), may answer VEKIRedrawEvent, and resolves in the 3D space
// while it is loaded and resolvable.
class VEK_HOST_API VEKPLMComponent : public VEKIPLMComponent {
  VEK_DECLARE_METACLASS(VEKPLMComponent)
public:
  VEKPLMComponent(const char* name, VEKPLMIdentificator* identity, bool answersRedraw);
  ~VEKPLMComponent() override;
  HRESULT QueryInterface(const IID& iid, void** out) override;
  using VEKBaseUnknown::QueryInterface;
  HRESULT GetIdentificator(VEKIAdpPLMIdentificator*& identificator) override;

  // Host side.
  const std::string& Name() const { return name_; }
  VEKPLMIdentificator* Identity() const { return identity_; }

private:
  friend struct VEKHostState::Access;
  std::string name_;
  VEKPLMIdentificator* identity_;
  bool answersRedraw_;
  bool resolvable_ = true;
  int redrawCount_ = 0;
};
