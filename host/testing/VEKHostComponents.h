// The stand-in's own components, which a host application makes and a module
// only meets through the contract's interfaces: PLM identities and
// components, named navigation containers, a quadrant-rendering
// implementation, the navigation event manager; and the dictionary's
// extensions by late type.
#pragma once

#include <functional>
#include <string>

#include "VEKApplicationFrame.h"
#include "VEKCompassServices.h"
#include "VEKHostExport.h"
#include "VEKNavigationTree.h"
#include "VEKObjectModel.h"
#include "VEKPLMServices.h"

// Makes a new extension object (one reference), or null when out of memory.
using VEKExtensionFactory = std::function<VEKBaseUnknown*()>;

class VEK_HOST_API VEKDictionary {
public:
  // The metaclass entered for iid (by AddDictionary or VEKFillDictionary), or null.
  static VEKMetaClass* FindInterface(const IID& iid);
  static const IID* FindInterfaceId(const char* interfaceName);
  // Objects of lateType (or of a class named lateType, or derived from it)
  // answer iid with a new extension made by factory.
  static void AddExtension(const char* lateType, const IID& iid, VEKExtensionFactory factory);
  static void RemoveExtension(const char* lateType, const IID& iid);
  static bool HasExtension(const char* lateType, const IID& iid);
};

// A named navigation container of a window's tree.
class VEK_HOST_API VEKNavigContainer : public VEKINavigContainer {
  VEK_DECLARE_METACLASS(VEKNavigContainer)
public:
  explicit VEKNavigContainer(const char* name = "") : name_(name ? name : "") {}
  const std::string& Name() const { return name_; }

private:
  std::string name_;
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

// A quadrant rendering implementation that a late type can be given:
//   VEKDictionary::AddExtension(lateType, IID_VEKIPLMCompassOpennessQuadrantRendering,
//                               VEKQuadrantRenderingImpl::Make);
class VEK_HOST_API VEKQuadrantRenderingImpl : public VEKIPLMCompassOpennessQuadrantRendering {
  VEK_DECLARE_METACLASS(VEKQuadrantRenderingImpl)
public:
  static VEKBaseUnknown* Make();
};

// The navigation event manager: a publisher of lock/unlock notifications.
class VEK_HOST_API VEKNavEventManager : public VEKEventSubscriber {
  VEK_DECLARE_METACLASS(VEKNavEventManager)
public:
  // Host side: whether the application has an event manager at all.
  static void SetPresent(bool present);
  static VEKNavEventManager* Instance();  // null when absent; no reference added
  // Delivers notification under name (by default the lock/unlock name).
  void Publish(VEKNotification* notification, const char* name = nullptr);
};
