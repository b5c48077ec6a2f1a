// CheckQuadrantImplementation: whether a late type implements quadrant rendering.
#include <gtest/gtest.h>

#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKModuleMemory.h"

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

// Every answer leaves no probe and no rendering interface behind. The probe
// is a component of the host's heap (through VEKBaseUnknown's operator new),
// never of the module's: each call makes it there, and a rendering
// implementation besides when the late type has one.
TEST_F(QuadrantImplementation, AnswersByTheLateTypesImplementations) {
  struct Row {
    const char* lateType;
    unsigned char expected;
  };
  const Row rows[] = {{kRendered, 1}, {kPlain, 0}, {kOtherInterfaceOnly, 0}, {"", 0}, {kRendered, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lateType);
    const long components = VEKHostTesting::ComponentAllocations();
    const std::int64_t module = VEKModuleMemory::g_i64Allocations;
    EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(row.lateType), row.expected);
    EXPECT_EQ(VEKHostTesting::ComponentAllocations() - components, row.expected ? 2 : 1);
    EXPECT_EQ(VEKModuleMemory::g_i64Allocations, module);
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
  }
}

TEST_F(QuadrantImplementation, ProbeThatCannotBeAllocatedGivesZeroWithoutAnyQuery) {
  // The failing allocation is the probe's own: the host's first, for a late
  // type with a rendering implementation and for one without any.
  for (const char* lateType : {kRendered, kPlain}) {
    SCOPED_TRACE(lateType);
    const long allocations = VEKHostTesting::ComponentAllocations();
    VEKHostTesting::FailComponentAllocation(1);
    EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(lateType), 0);
    // A query would have made a rendering extension: only the failed probe was asked for.
    EXPECT_EQ(VEKHostTesting::ComponentAllocations(), allocations + 1);
    VEKHostTesting::FailComponentAllocation(0);
  }
}

TEST_F(QuadrantImplementation, RenderingThatCannotBeMadeGivesZero) {
  VEKHostTesting::FailComponentAllocation(2);  // the probe is made, its extension is not
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 0);
  VEKHostTesting::FailComponentAllocation(0);
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 1) << "with memory it is found";
}

TEST_F(QuadrantImplementation, ImplementationRemovedFromTheDictionaryIsNoLongerFound) {
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 1);
  VEKDictionary::RemoveExtension(kRendered, IID_VEKIPLMCompassOpennessQuadrantRendering);
  EXPECT_EQ(VEKCompassNavigatorUtilities::CheckQuadrantImplementation(kRendered), 0);
}

}  // namespace
