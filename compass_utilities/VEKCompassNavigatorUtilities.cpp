#include "VEKCompassNavigatorUtilities.h"

#include "LateTypeProbe.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassServices.h"

namespace {

// The compass numbers its quadrants in its own order: "South" is 2, "East" 3.
int QuadrantNumber(const VEKString& quadrantId) {
  if (quadrantId == "North") return 1;
  if (quadrantId == "East") return 3;
  if (quadrantId == "South") return 2;
  if (quadrantId == "West") return 4;
  return 0;
}

using Behavior_var = VEKTypedVar<VEKIPLMCompassBehaviorMngt>;
using Customization_var = VEKTypedVar<VEKIPLMCompassQuadrantsCustomizationMngt>;

VEKFrmWindow* CurrentWindow() {
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  return layout ? layout->GetCurrentWindow() : nullptr;
}

}  // namespace

long VEKCompassNavigatorUtilities::ActivateQuadrantById(const VEKString& quadrantId, const VEKString& fullId) {
  VEKFrmWindow* window = CurrentWindow();
  if (!window) return E_FAIL;

  // What the queries hand out is held by handles: a compass call that raises
  // gives it back on the way out.
  void* out = nullptr;
  if (window->QueryInterface(IID_VEKIPLMCompassBehaviorMngt, &out) < 0 || !out) return E_FAIL;
  const Behavior_var behavior = Behavior_var::Adopt(static_cast<VEKIPLMCompassBehaviorMngt*>(out));

  // Passed on whatever it is, 0 for an unknown name included.
  int quadrant = QuadrantNumber(quadrantId);
  behavior->SetActiveQuadrant(quadrant);

  out = nullptr;
  long hr = window->QueryInterface(IID_VEKIPLMCompassQuadrantsCustomizationMngt, &out);
  if (hr >= 0 && out) {
    const Customization_var customization =
        Customization_var::Adopt(static_cast<VEKIPLMCompassQuadrantsCustomizationMngt*>(out));
    customization->SetQuadrantIds(quadrantId, fullId);
    hr = behavior->UpdateBehavior(0);
  }
  return hr;
}

// No separator is tested for: a missing one makes FindPosition give -1, and
// the start and length computed from it reach SubString, which clamps them.
// No "_": the whole text; one "_": what follows it; "__": the empty name.
long VEKCompassNavigatorUtilities::RefreshCompass(const VEKString& fullId) {
  int first = fullId.FindPosition("_", 0);
  int start = first + 1;
  int second = fullId.FindPosition("_", start);
  VEKString quadrantId = fullId.SubString(static_cast<unsigned int>(start), static_cast<unsigned int>(second - start));
  return ActivateQuadrantById(quadrantId, fullId);
}

unsigned char VEKCompassNavigatorUtilities::CheckQuadrantImplementation(const VEKString& lateType) {
  unsigned char implemented = 0;
  // Ours is the probe's only reference, held by a handle while the query
  // runs; what the query hands out holds its own.
  VEKBaseUnknown_var probe = VEKBaseUnknown_var::Adopt(new LateTypeProbe(lateType));
  if (!probe) return implemented;

  // The answer is whether an interface was handed out, not the result code.
  void* rendering = nullptr;
  probe->QueryInterface(IID_VEKIPLMCompassOpennessQuadrantRendering, &rendering);
  probe = VEKBaseUnknown_var();

  if (rendering) {
    implemented = 1;
    static_cast<VEKBaseUnknown*>(rendering)->Release();
  }
  return implemented;
}
