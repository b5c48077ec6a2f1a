// Arbitrary text and numbers into the entry points that take them:
// RefreshCompass and ActivateQuadrantById with any identifiers (what the
// window's compass is asked is checked against the documented rules),
// CheckQuadrantImplementation with any late type, and
// GetNearestPaletteIconName with any int triple against an exact reference
// search.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "FuzzCheck.h"
#include "PaletteModel.h"
#include "UtilitiesModel.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"

namespace {

constexpr char kRenderedType[] = "FuzzRenderedType";

void CheckCompass(FuzzedDataProvider& in, bool refresh) {
  std::string quadrant = refresh ? "" : in.ConsumeRandomLengthString(24);
  std::string fullId = in.ConsumeRandomLengthString(48);
  int frame = in.ConsumeIntegralInRange<int>(0, 4);  // 0 no layout, 1 no window, 2..4 a window refusing less
  HRESULT updateResult = in.ConsumeBool() ? 0 : in.ConsumeIntegral<int>();

  VEKFrmLayout* layout = nullptr;
  VEKFrmWindow* window = nullptr;
  if (frame > 0) {
    layout = new VEKFrmLayout;
    VEKHostTesting::SetCurrentLayout(layout);
    layout->Release();
  }
  if (frame > 1) {
    window = new VEKFrmWindow("w");
    VEKHostTesting::OpenWindow(layout, window);
    window->Release();
    if (frame == 2) VEKHostTesting::RefuseInterface(window, IID_VEKIPLMCompassBehaviorMngt);
    if (frame == 3)
      VEKHostTesting::RefuseInterface(window, IID_VEKIPLMCompassQuadrantsCustomizationMngt, E_NOINTERFACE);
    VEKHostTesting::SetUpdateBehaviorResult(window, updateResult);
  }
  const long live = VEKHostTesting::LiveComponents();
  long result = refresh ? VEKCompassNavigatorUtilities::RefreshCompass(VEKString(fullId))
                        : VEKCompassNavigatorUtilities::ActivateQuadrantById(VEKString(quadrant), VEKString(fullId));
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "an interface was not released");

  vek_model::CompassWindow compass;
  compass.exists = frame > 1;
  compass.behavior = frame != 2;
  compass.customization = frame != 3;
  compass.customizationRefusal = E_NOINTERFACE;
  compass.updateResult = updateResult;
  vek_model::Activation expected =
      refresh ? vek_model::RefreshCompass(compass, fullId) : vek_model::ActivateQuadrant(compass, quadrant, fullId);
  VEK_FUZZ_CHECK(result == expected.result, "result %ld, expected %ld", result, expected.result);
  if (window)
    VEK_FUZZ_CHECK(VEKHostTesting::CompassCalls(window) == expected.calls, "%zu compass calls, %zu expected",
                   VEKHostTesting::CompassCalls(window).size(), expected.calls.size());
  VEKHostTesting::SetCurrentLayout(nullptr);
}

void CheckLateType(FuzzedDataProvider& in) {
  std::string lateType = in.ConsumeBool() ? std::string(kRenderedType) + in.ConsumeRandomLengthString(4)
                                          : in.ConsumeRandomLengthString(32);
  const long live = VEKHostTesting::LiveComponents();
  unsigned char implemented = VEKCompassNavigatorUtilities::CheckQuadrantImplementation(VEKString(lateType));
  // The probe's late type is the text up to its first NUL.
  const bool expected = std::strcmp(lateType.c_str(), kRenderedType) == 0;
  VEK_FUZZ_CHECK(implemented == (expected ? 1 : 0), "late type \"%s\": %d", lateType.c_str(), implemented);
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "a probe or an interface was left alive");
}

void CheckNearestColor(FuzzedDataProvider& in) {
  BuildColorPalette();
  for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) {
    int r = in.ConsumeIntegral<int>(), g = in.ConsumeIntegral<int>(), b = in.ConsumeIntegral<int>();
    VEKUnicodeString name("untouched");
    HRESULT hr = GetNearestPaletteIconName(r, g, b, name);
    std::string expected = vek_model::NearestIconName(r, g, b);
    VEK_FUZZ_CHECK(hr == 0 && name.Str() == expected, "(%d, %d, %d): %s, expected %s", r, g, b, name.Str().c_str(),
                   expected.c_str());
    // Any channels format without fault (the name is only defined for 0..255).
    VEKUnicodeString formatted;
    VEK_FUZZ_CHECK(ColorIconEntry(r, g, b).FormatColorIconName(formatted) == 0, "format");
  }
  ReleaseColorPalette();  // the module's unload frees only the list, not its entries
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VEKDictionary::AddExtension(kRenderedType, IID_VEKIPLMCompassOpennessQuadrantRendering,
                              VEKQuadrantRenderingImpl::Make);
  // With no palette the search fails and leaves the name as it was.
  VEKUnicodeString name("untouched");
  VEK_FUZZ_CHECK(GetNearestPaletteIconName(0, 0, 0, name) == E_FAIL && name.Str() == "untouched", "empty palette");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VEKHostTesting::ResetFrame();
  const long live = VEKHostTesting::LiveComponents();
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      CheckCompass(in, true);
      break;
    case 1:
      CheckCompass(in, false);
      break;
    case 2:
      CheckLateType(in);
      break;
    default:
      CheckNearestColor(in);
      break;
  }
  VEKHostTesting::ResetFrame();
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "%ld components left alive",
                 VEKHostTesting::LiveComponents() - live);
  VEK_FUZZ_CHECK_NO_HOST_FAULT();
  return 0;
}
