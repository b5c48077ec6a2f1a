// The compass utilities with each host call they make raising in turn: the
// raise passes through, every interface and probe is released, and the next
// call gives the documented result.
#include <gtest/gtest.h>

#include "RaiseWalk.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"

namespace {

using Utilities = VEKCompassNavigatorUtilities;

// A current window whose compass answers; every component given back at the end.
class CompassScene {
public:
  CompassScene() {
    VEKHostTesting::ResetFrame();
    live_ = VEKHostTesting::LiveComponents();
    auto* layout = new VEKFrmLayout;
    VEKHostTesting::SetCurrentLayout(layout);
    layout->Release();
    window = new VEKFrmWindow("w");
    VEKHostTesting::OpenWindow(layout, window);
    window->Release();
    VEKHostTesting::SetUpdateBehaviorResult(window, 7);
  }
  ~CompassScene() {
    VEKHostTesting::ResetFrame();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_) << "a reference was not given back";
  }
  CompassScene(const CompassScene&) = delete;
  CompassScene& operator=(const CompassScene&) = delete;
  VEKFrmWindow* window;

private:
  long live_ = 0;
};

TEST(UtilitiesRaiseWalk, QuadrantActivationReleasesTheCompassInterfaces) {
  for (bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "RefreshCompass" : "ActivateQuadrantById");
    const long calls = WalkRaises([refresh](RaisePoint& point) {
      CompassScene scene;
      auto activate = [refresh] {
        return refresh ? Utilities::RefreshCompass("Q_West_3") : Utilities::ActivateQuadrantById("West", "Q_West_3");
      };
      point.Call(activate);
      EXPECT_EQ(activate(), 7);
    });
    EXPECT_GE(calls, 5);  // two queries, three compass calls
  }
}

TEST(UtilitiesRaiseWalk, CheckQuadrantImplementationReleasesItsProbe) {
  WalkRaises([](RaisePoint& point) {
    VEKHostTesting::ResetFrame();
    const long live = VEKHostTesting::LiveComponents();
    VEKDictionary::AddExtension("RaiseWalkType", IID_VEKIPLMCompassOpennessQuadrantRendering,
                                VEKQuadrantRenderingImpl::Make);
    point.Call([] { Utilities::CheckQuadrantImplementation("RaiseWalkType"); });
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live) << "a reference was not given back";
    EXPECT_EQ(Utilities::CheckQuadrantImplementation("RaiseWalkType"), 1);
    VEKDictionary::RemoveExtension("RaiseWalkType", IID_VEKIPLMCompassOpennessQuadrantRendering);
  });
}

}  // namespace
