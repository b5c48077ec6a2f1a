/*
 * Answers the compass interfaces of a document window with small tear-off objects that log each
 * call as text on the window. VEKFrmWindow::QueryInterface gets a tear-off from MakeWindowCompass
 * and binds it to itself with SetImpl. The methods then reach that window through WindowOf. The
 * tear-offs add no fields of their own, so the binding must be made before the first method call.
 */
#include "VEKCompassServices.h"

#include <string>

#include "VEKApplicationFrame.h"
#include "VEKHostInternal.h"

const IID IID_VEKIPLMCompassBehaviorMngt = {
    0x1C44D9A2, 0x0E6B, 0x47F1, {0x92, 0x3A, 0x50, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_VEKIPLMCompassQuadrantsCustomizationMngt = {
    0x1C44D9A2, 0x0E6B, 0x47F1, {0x92, 0x3A, 0x50, 0x00, 0x00, 0x00, 0x00, 0x02}};
const IID IID_VEKIPLMCompassOpennessQuadrantRendering = {
    0x1C44D9A2, 0x0E6B, 0x47F1, {0x92, 0x3A, 0x50, 0x00, 0x00, 0x00, 0x00, 0x03}};

VEK_DEFINE_INTERFACE_METACLASS(VEKIPLMCompassBehaviorMngt, VEKBaseUnknown, IID_VEKIPLMCompassBehaviorMngt)
VEK_DEFINE_INTERFACE_METACLASS(VEKIPLMCompassQuadrantsCustomizationMngt, VEKBaseUnknown,
                               IID_VEKIPLMCompassQuadrantsCustomizationMngt)
VEK_DEFINE_INTERFACE_METACLASS(VEKIPLMCompassOpennessQuadrantRendering, VEKBaseUnknown,
                               IID_VEKIPLMCompassOpennessQuadrantRendering)
VEK_DEFINE_CLASS_METACLASS(VEKQuadrantRenderingImpl, VEKIPLMCompassOpennessQuadrantRendering, "VEKHost")

VEKBaseUnknown* VEKQuadrantRenderingImpl::Make() { return new VEKQuadrantRenderingImpl; }

namespace {
// The cast is unchecked: it holds because VEKFrmWindow::QueryInterface binds these tear-offs to a
// window. Binding one to another kind of component would make the cast invalid.
VEKFrmWindow* WindowOf(const VEKBaseUnknown* tearOff) { return static_cast<VEKFrmWindow*>(tearOff->GetImpl(0)); }

class WindowCompassBehavior : public VEKIPLMCompassBehaviorMngt {
public:
  // The quadrant arrives by reference but is only read. A value of 2 is logged as
  // SetActiveQuadrant(2).
  HRESULT SetActiveQuadrant(int& quadrant) override {
    VEKHostCall call(VEKHostRaise::NullHandle);
    VEKHostTesting::CompassCalls(WindowOf(this)).push_back("SetActiveQuadrant(" + std::to_string(quadrant) + ")");
    return S_OK;
  }
  HRESULT UpdateBehavior(int mode) override {
    VEKHostCall call(VEKHostRaise::NullHandle);
    VEKHostTesting::CompassCalls(WindowOf(this)).push_back("UpdateBehavior(" + std::to_string(mode) + ")");
    // The result is preset per window, and the call is logged before it is returned, so a call
    // that reports failure still appears in the log.
    return VEKHostTesting::UpdateBehaviorResult(WindowOf(this));
  }
};

class WindowQuadrantsCustomization : public VEKIPLMCompassQuadrantsCustomizationMngt {
public:
  HRESULT SetQuadrantIds(const VEKString& quadrantId, const VEKString& fullId) override {
    VEKHostCall call(VEKHostRaise::NullHandle);
    VEKHostTesting::CompassCalls(WindowOf(this))
        .push_back("SetQuadrantIds(\"" + quadrantId.Str() + "\", \"" + fullId.Str() + "\")");
    return S_OK;
  }
};
}  // namespace

// The tear-off comes back unbound. Its two identifiers must match those
// VEKFrmWindow::QueryInterface tests for, since the window reports a null from here as
// E_OUTOFMEMORY.
VEKBaseUnknown* VEKHostState::MakeWindowCompass(const IID& iid) {
  if (iid == IID_VEKIPLMCompassBehaviorMngt) return new WindowCompassBehavior;
  if (iid == IID_VEKIPLMCompassQuadrantsCustomizationMngt) return new WindowQuadrantsCustomization;
  return nullptr;
}
