// CheckQuadrantImplementation: whether a late type implements quadrant rendering.
#include <gtest/gtest.h>

#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"

namespace {

const char* const kRendered = "QuadrantImplementationTest_Rendered";
const char* const kOtherInterfaceOnly = "QuadrantImplementationTest_OtherInterfaceOnly";
const char* const kPlain = "QuadrantImplementationTest_Plain";

class QuadrantImplementation : public ::testing::Test {
protected:
  void SetUp() override {
    VEKHostTesting::ResetFrame();
    VEKDictionary::AddExtension(kRendered, IID_VEKIPLMCompassOpennessQuadrantRendering, VEKQuadrantRenderingImpl::Make);
    VEKDictionary::AddExtension(kOtherInterfaceOnly, IID_VEKIPLMCompassBehaviorMngt, VEKQuadrantRenderingImpl::Make);
    // Metaclasses are made on first use, through the same allocator that the
    // failure tests aim at: make them now so that those tests count true.
    VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered);
    live_ = VEKHostTesting::LiveComponents();
  }
  void TearDown() override {
    VEKHostTesting::FailComponentAllocation(0);
    VEKDictionary::RemoveExtension(kRendered, IID_VEKIPLMCompassOpennessQuadrantRendering);
    VEKDictionary::RemoveExtension(kOtherInterfaceOnly, IID_VEKIPLMCompassBehaviorMngt);
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
  }
  long live_ = 0;
};

// Every answer leaves no probe and no rendering interface behind.
TEST_F(QuadrantImplementation, AnswersByTheLateTypesImplementations) {
  struct Row {
    const char* lateType;
    unsigned char expected;
  };
  const Row rows[] = {{kRendered, 1}, {kPlain, 0}, {kOtherInterfaceOnly, 0}, {"", 0}, {kRendered, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lateType);
    EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(row.lateType), row.expected);
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
  }
}

TEST_F(QuadrantImplementation, ProbeThatCannotBeAllocatedGivesZeroWithoutAnyQuery) {
  long allocations = VEKHostTesting::ComponentAllocations();
  VEKHostTesting::FailComponentAllocation(1);
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 0);
  // A query would have made a rendering extension: only the failed probe was asked for.
  EXPECT_EQ(VEKHostTesting::ComponentAllocations(), allocations + 1);
}

TEST_F(QuadrantImplementation, RenderingThatCannotBeMadeGivesZero) {
  VEKHostTesting::FailComponentAllocation(2);  // the probe is made, its extension is not
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 0);
}

TEST_F(QuadrantImplementation, ImplementationRemovedFromTheDictionaryIsNoLongerFound) {
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 1);
  VEKDictionary::RemoveExtension(kRendered, IID_VEKIPLMCompassOpennessQuadrantRendering);
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 0);
}

}  // namespace
