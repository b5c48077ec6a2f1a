// The compass utilities with each host allocation failing in turn (they make
// none of their own): the documented result for what could be reached, and
// every interface and probe released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultPoint.h"
#include "VEKApplicationFrame.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"

namespace {

using Utilities = VEKCompassNavigatorUtilities;

TEST(UtilitiesFaultWalk, QuadrantActivationReportsWhatCouldNotBeReached) {
  for (bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "RefreshCompass" : "ActivateQuadrantById");
    auto counts = WalkAllocations([refresh](FaultPoint& fault) {
      VEKHostTesting::ResetFrame();
      const long live = VEKHostTesting::LiveComponents();
      auto* layout = new VEKFrmLayout;
      VEKHostTesting::SetCurrentLayout(layout);
      layout->Release();
      auto* window = new VEKFrmWindow("w");
      VEKHostTesting::OpenWindow(layout, window);
      window->Release();
      VEKHostTesting::SetUpdateBehaviorResult(window, 7);

      fault.Arm();
      long result =
          refresh ? Utilities::RefreshCompass("Q_West_3") : Utilities::ActivateQuadrantById("West", "Q_West_3");
      fault.Disarm();
      // The host makes the behaviour interface, then the customisation one.
      const std::vector<std::string> all = {"SetActiveQuadrant(4)", "SetQuadrantIds(\"West\", \"Q_West_3\")",
                                            "UpdateBehavior(0)"};
      const long failing = fault.heap() == Heap::Component ? fault.failing() : 0;
      if (failing == 1) {
        EXPECT_EQ(result, E_FAIL);  // no compass behaviour: nothing passed on
        EXPECT_TRUE(VEKHostTesting::CompassCalls(window).empty());
      } else if (failing == 2) {
        EXPECT_EQ(result, E_OUTOFMEMORY);  // the customisation query's own failure code
        EXPECT_EQ(VEKHostTesting::CompassCalls(window), std::vector<std::string>{all[0]});
      } else {
        EXPECT_EQ(result, 7);  // what UpdateBehavior returned
        EXPECT_EQ(VEKHostTesting::CompassCalls(window), all);
      }
      VEKHostTesting::ResetFrame();
      EXPECT_EQ(VEKHostTesting::LiveComponents(), live) << "an interface was not released";
    });
    EXPECT_EQ(counts.first, 0);
    EXPECT_EQ(counts.second, 2);  // the behaviour and the customisation interfaces
  }
}

TEST(UtilitiesFaultWalk, QuadrantImplementationIsNotClaimedWithoutMemory) {
  VEKDictionary::AddExtension("WalkRendered", IID_VEKIPLMCompassOpennessQuadrantRendering,
                              VEKQuadrantRenderingImpl::Make);
  auto counts = WalkAllocations([](FaultPoint& fault) {
    const long live = VEKHostTesting::LiveComponents();
    fault.Arm();
    unsigned char implemented = Utilities::CheckQuadrantImplementation("WalkRendered");
    fault.Disarm();
    EXPECT_EQ(implemented, fault.failing() == 0 || fault.heap() == Heap::Module ? 1 : 0);
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live) << "a probe or an interface was left alive";
  });
  EXPECT_EQ(counts.second, 2);  // the probe and its rendering implementation
  VEKDictionary::RemoveExtension("WalkRendered", IID_VEKIPLMCompassOpennessQuadrantRendering);
}

}  // namespace
