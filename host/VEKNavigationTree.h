// The host's navigation tree: nodes with their icons, containers, redraw
// requests, and the compass tree-update interface with its adapter base.
#pragma once

#include <string>
#include <vector>

#include "VEKCollections.h"
#include "VEKHostExport.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

extern VEK_HOST_API const IID IID_VEKIGraphNode;
extern VEK_HOST_API const IID IID_VEKINavigContainer;
extern VEK_HOST_API const IID IID_VEKIRedrawEvent;
extern VEK_HOST_API const IID IID_VEKIPLMCompassTreeUpdate;

class VEK_HOST_API VEKIGraphNode : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIGraphNode)
public:
  // The container holding the node, with a reference for the caller, or null.
  virtual VEKBaseUnknown* GetNodeContainer() = 0;
  virtual VEKBaseUnknown* GetNodeObject() = 0;  // no reference added
  virtual HRESULT SetNodePixmap(const VEKUnicodeString& iconName) = 0;
  virtual VEKUnicodeString GetNodePixmap() const = 0;
  virtual HRESULT SetNodeSecondaryPixmap(const VEKUnicodeString& iconName, int a, int b, int c) = 0;
  virtual VEKUnicodeString GetNodeSecondaryPixmap() const = 0;
  virtual HRESULT ResetNodePixmaps() = 0;
};
using VEKIGraphNode_var = VEKTypedVar<VEKIGraphNode>;

class VEK_HOST_API VEKINavigContainer : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKINavigContainer)
};
using VEKINavigContainer_var = VEKTypedVar<VEKINavigContainer>;

class VEK_HOST_API VEKIRedrawEvent : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIRedrawEvent)
public:
  virtual HRESULT Redraw() = 0;
};
using VEKIRedrawEvent_var = VEKTypedVar<VEKIRedrawEvent>;

// The host's tree node.
class VEK_HOST_API VEKGraphNode : public VEKIGraphNode {
  VEK_DECLARE_METACLASS(VEKGraphNode)
public:
  // The node holds a reference on its container and on its object.
  VEKGraphNode(VEKBaseUnknown* container, VEKBaseUnknown* object, const char* defaultIcon = "");

  VEKBaseUnknown* GetNodeContainer() override;
  VEKBaseUnknown* GetNodeObject() override { return object_.GetPointer(); }
  HRESULT SetNodePixmap(const VEKUnicodeString& iconName) override;
  VEKUnicodeString GetNodePixmap() const override { return pixmap_; }
  HRESULT SetNodeSecondaryPixmap(const VEKUnicodeString& iconName, int a, int b, int c) override;
  VEKUnicodeString GetNodeSecondaryPixmap() const override { return secondary_; }
  HRESULT ResetNodePixmaps() override;

  // The image catalogue: a name the host can show is returned as it is; any
  // other name gives the placeholder image's name.
  static const char* isPixmapNameValid(const char* iconName);

private:
  friend struct VEKHostState::Access;
  static void RegisterPixmapName(const char* iconName);
  static const char* PlaceholderPixmapName();  // "I_PlaceHolder"
  VEKBaseUnknown_var container_;
  VEKBaseUnknown_var object_;
  VEKUnicodeString defaultIcon_;
  VEKUnicodeString pixmap_;
  VEKUnicodeString secondary_;
  std::vector<std::string> calls_;
};

// ---------------------------------------------------------------------------
class VEK_HOST_API VEKIPLMCompassTreeUpdate : public VEKBaseUnknown {
  VEK_DECLARE_METACLASS(VEKIPLMCompassTreeUpdate)
public:
  virtual long SetTreeRGBTForQuadrant(const VEKListPtrVEKBaseUnknown* objects, const VEKRawCollint& red,
                                      const VEKRawCollint& green, const VEKRawCollint& blue,
                                      const VEKRawCollint& transparency) = 0;
  virtual long ResetTreeRGBTForQuadrant() = 0;
};

// Adapter base: every operation answers E_NOTIMPL until a subclass overrides it.
class VEK_HOST_API VEKAdapterIPLMCompassTreeUpdate : public VEKIPLMCompassTreeUpdate {
public:
  VEKAdapterIPLMCompassTreeUpdate();
  ~VEKAdapterIPLMCompassTreeUpdate() override;
  long SetTreeRGBTForQuadrant(const VEKListPtrVEKBaseUnknown* objects, const VEKRawCollint& red,
                              const VEKRawCollint& green, const VEKRawCollint& blue,
                              const VEKRawCollint& transparency) override;
  long ResetTreeRGBTForQuadrant() override;
};
