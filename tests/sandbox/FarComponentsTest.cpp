// Components far apart: the host's far pages (VEKFarPages.h) and the world's
// components placed in them. Every far component's address shares its low 32
// bits with every other's; a page is reused only once its component is gone,
// and given back only then.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FixedMappings.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "VEKFarPages.h"
#include "VEKHostComponents.h"
#include "VEKHostTesting.h"
#include "VEKPLMServices.h"

namespace vek_sandbox {
namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uint32_t Low32(const void* p) { return static_cast<std::uint32_t>(Address(p)); }

VEKPLMComponent* MakeFar() {
  if (!VEKHostTesting::PlaceNextComponentFar()) return nullptr;
  auto* made = new VEKPLMComponent("far", nullptr, true);
  VEKHostTesting::CancelPlacement();
  return made;
}

// Whether this system gives far pages at all (the host's own probe).
bool FarPagesCanBeHad() {
  VEKPLMComponent* probe = MakeFar();
  if (probe) probe->Release();
  VEKHostTesting::GiveBackFarPages();
  return probe != nullptr;
}

class FarComponentsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!FarPagesCanBeHad()) GTEST_SKIP() << "no far page can be had on this system";
    live_ = VEKHostTesting::LiveComponents();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    world_.Release();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
    EXPECT_EQ(VEKHostTesting::FarPagesMapped(), 0) << "every far page given back once its component is gone";
  }
  NameId Component(const std::string& name, bool far) {
    const NameId id = names_.Add(name, NameKind::Component, ++line_);
    placed_.push_back(world_.AddComponent(id, "", true, true, far));
    return id;
  }

  NameTable names_;
  SandboxWorld world_{names_};
  std::vector<bool> placed_;
  int line_ = 0;
  long live_ = 0;
};

TEST_F(FarComponentsTest, FarComponentsShareTheirLow32BitsAndNearOnesDoNot) {
  const NameId a = Component("A", true);
  const NameId n = Component("N", false);
  const NameId b = Component("B", true);
  const NameId c = Component("C", true);
  EXPECT_EQ(placed_, (std::vector<bool>{true, true, true, true}));
  const VEKPLMComponent* fa = world_.Component(a);
  const VEKPLMComponent* fb = world_.Component(b);
  const VEKPLMComponent* fc = world_.Component(c);
  EXPECT_NE(fa, fb);
  EXPECT_NE(fb, fc);
  EXPECT_EQ(Low32(fa), Low32(fb));
  EXPECT_EQ(Low32(fa), Low32(fc));
  EXPECT_EQ(Address(fb) - Address(fa), std::uintptr_t{1} << 32);
  EXPECT_NE(Low32(world_.Component(n)), Low32(fa));
  EXPECT_FALSE(VEKHostTesting::IsFarPage(world_.Component(n)));
  // Found by address like any other component, and holding its name.
  EXPECT_EQ(world_.ComponentOf(fb), b);
  EXPECT_EQ(world_.Component(c)->Name(), "C");
  EXPECT_EQ(VEKHostTesting::FarPagesHeld(), 3);
}

// A far page taken by another mapping: the command says so and the
// component is made near, never silently.
TEST_F(FarComponentsTest, APageThatCannotBeHadIsReportedAndTheComponentMadeNear) {
  Component("A", true);
  ASSERT_TRUE(placed_[0]);
  FixedMappings squatter;
  ASSERT_TRUE(squatter.Map(VEKHostTesting::NextFarPage(), 1));
  const NameId b = Component("B", true);
  EXPECT_FALSE(placed_[1]);
  ASSERT_NE(world_.Component(b), nullptr);
  EXPECT_FALSE(VEKHostTesting::IsFarPage(world_.Component(b)));
  EXPECT_EQ(VEKHostTesting::FarPagesHeld(), 1);
}

// A component whose allocation fails leaves no placement armed for the next
// allocation, and its page free.
TEST_F(FarComponentsTest, AFailedAllocationLeavesNoPlacementBehind) {
  Component("A", true);
  ASSERT_TRUE(placed_[0]);
  VEKHostTesting::FailComponentAllocation(1);
  const NameId b = Component("B", true);
  EXPECT_FALSE(placed_[1]);
  EXPECT_EQ(world_.Component(b), nullptr);
  EXPECT_EQ(VEKHostTesting::FarPagesHeld(), 1);
  auto* next = new VEKPLMComponent("near", nullptr, true);
  EXPECT_FALSE(VEKHostTesting::IsFarPage(next));
  next->Release();
}

// The host poisons a destroyed far component and may give its page to the
// next far one; a page is given back only once no component holds it.
TEST_F(FarComponentsTest, APageIsReusedAndGivenBackOnlyOnceItsComponentIsGone) {
  VEKPLMComponent* first = MakeFar();
  ASSERT_NE(first, nullptr);
  VEKPLMComponent* second = MakeFar();
  ASSERT_NE(second, nullptr);
  const void* firstPage = first;
  first->Release();
  EXPECT_EQ(*static_cast<const unsigned char*>(firstPage), VEKHostTesting::kPoisonByte);
  VEKPLMComponent* third = MakeFar();
  EXPECT_EQ(static_cast<const void*>(third), firstPage) << "the freed page is taken again";
  third->Release();

  VEKHostTesting::GiveBackFarPages();  // while second lives: its page stays
  EXPECT_EQ(VEKHostTesting::FarPagesMapped(), 1);
  EXPECT_EQ(second->Name(), "far");
  EXPECT_EQ(second->Release(), 0u);
  VEKHostTesting::GiveBackFarPages();
}

}  // namespace
}  // namespace vek_sandbox
