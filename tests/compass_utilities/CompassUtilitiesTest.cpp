// Driving the current window's compass: ActivateQuadrantById and RefreshCompass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VEKApplicationFrame.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"

namespace {

using Calls = std::vector<std::string>;

std::string IdsCall(const std::string& quadrantId, const std::string& fullId) {
  return "SetQuadrantIds(\"" + quadrantId + "\", \"" + fullId + "\")";
}

// Full calls of a window that answers both compass interfaces.
Calls AllCalls(int quadrant, const std::string& quadrantId, const std::string& fullId) {
  return {"SetActiveQuadrant(" + std::to_string(quadrant) + ")", IdsCall(quadrantId, fullId), "UpdateBehavior(0)"};
}

// A current layout with one open, current window.
class CompassUtilities : public ::testing::Test {
protected:
  void SetUp() override {
    VEKHostTesting::ResetFrame();
    live_ = VEKHostTesting::LiveComponents();
    layout_ = new VEKFrmLayout;
    VEKHostTesting::SetCurrentLayout(layout_);
    layout_->Release();  // the current-layout slot holds it now
    window_ = new VEKFrmWindow("document");
    VEKHostTesting::OpenWindow(layout_, window_);
    window_->Release();  // the layout holds it now
  }
  void TearDown() override {
    VEKHostTesting::FailComponentAllocation(0);
    VEKHostTesting::ResetFrame();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
  }
  // Every tear-off the call obtained has been given back.
  void ExpectBalanced(long before) { EXPECT_EQ(VEKHostTesting::LiveComponents(), before); }

  long live_ = 0;
  VEKFrmLayout* layout_ = nullptr;
  VEKFrmWindow* window_ = nullptr;
};

TEST_F(CompassUtilities, QuadrantNameGivesItsNumberAndEveryNameGoesOn) {
  struct Row {
    const char* name;
    int number;
  };
  const Row rows[] = {{"North", 1}, {"South", 2}, {"East", 3}, {"West", 4},  {"", 0},
                      {"north", 0}, {"WEST", 0},  {"Eas", 0},  {"West ", 0}, {"Northeast", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VEKHostTesting::CompassCalls(window_).clear();
    long before = VEKHostTesting::LiveComponents();
    EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById(row.name, "full_id"), S_OK);
    EXPECT_EQ(VEKHostTesting::CompassCalls(window_), AllCalls(row.number, row.name, "full_id"));
    ExpectBalanced(before);
  }
}

TEST_F(CompassUtilities, ResultIsWhatUpdateBehaviorGives) {
  for (HRESULT result : {S_OK, HRESULT{1}, E_OUTOFMEMORY, E_FAIL}) {
    SCOPED_TRACE(result);
    VEKHostTesting::CompassCalls(window_).clear();
    VEKHostTesting::SetUpdateBehaviorResult(window_, result);
    long before = VEKHostTesting::LiveComponents();
    EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById("East", "a_East_b"), result);
    EXPECT_EQ(VEKHostTesting::CompassCalls(window_), AllCalls(3, "East", "a_East_b"));
    ExpectBalanced(before);
  }
}

TEST_F(CompassUtilities, NoLayoutOrNoWindowFailsWithoutTouchingTheCompass) {
  VEKHostTesting::SetCurrentWindow(layout_, nullptr);
  EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById("North", "x_North_y"), E_FAIL);
  EXPECT_EQ(VEKCompassNavigatorUtilities::RefreshCompass("x_North_y"), E_FAIL);
  EXPECT_TRUE(VEKHostTesting::CompassCalls(window_).empty());

  VEKBaseUnknown_var keep(window_);  // the window outlives its layout here
  VEKHostTesting::SetCurrentLayout(nullptr);
  EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById("North", "x_North_y"), E_FAIL);
  EXPECT_EQ(VEKCompassNavigatorUtilities::RefreshCompass("x_North_y"), E_FAIL);
  EXPECT_TRUE(VEKHostTesting::CompassCalls(window_).empty());
}

TEST_F(CompassUtilities, MissingInterfacesFollowTheFailureTable) {
  struct Row {
    const char* what;
    const IID* refused;   // the interface the window refuses, if any
    HRESULT refusal;      // with this code
    long failAllocation;  // or the component allocation that fails (1: behaviour tear-off)
    HRESULT expected;
    Calls calls;
  };
  const Row rows[] = {
      {"no behaviour", &IID_VEKIPLMCompassBehaviorMngt, E_NOINTERFACE, 0, E_FAIL, {}},
      {"behaviour refused with another code", &IID_VEKIPLMCompassBehaviorMngt, E_NOTIMPL, 0, E_FAIL, {}},
      {"behaviour cannot be allocated", nullptr, 0, 1, E_FAIL, {}},
      {"no customisation",
       &IID_VEKIPLMCompassQuadrantsCustomizationMngt,
       E_NOINTERFACE,
       0,
       E_NOINTERFACE,
       {"SetActiveQuadrant(4)"}},
      {"customisation refused with its own code",
       &IID_VEKIPLMCompassQuadrantsCustomizationMngt,
       E_NOTIMPL,
       0,
       E_NOTIMPL,
       {"SetActiveQuadrant(4)"}},
      {"customisation cannot be allocated", nullptr, 0, 2, E_OUTOFMEMORY, {"SetActiveQuadrant(4)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    VEKHostTesting::CompassCalls(window_).clear();
    VEKHostTesting::AnswerInterface(window_, IID_VEKIPLMCompassBehaviorMngt);
    VEKHostTesting::AnswerInterface(window_, IID_VEKIPLMCompassQuadrantsCustomizationMngt);
    if (row.refused) VEKHostTesting::RefuseInterface(window_, *row.refused, row.refusal);
    VEKHostTesting::SetUpdateBehaviorResult(window_, HRESULT{5});  // never to be seen here
    long before = VEKHostTesting::LiveComponents();
    VEKHostTesting::FailComponentAllocation(row.failAllocation);
    EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById("West", "p_West_s"), row.expected);
    VEKHostTesting::FailComponentAllocation(0);
    EXPECT_EQ(VEKHostTesting::CompassCalls(window_), row.calls);
    ExpectBalanced(before);
  }
}

TEST_F(CompassUtilities, EachCallQueriesTheCurrentWindowAfresh) {
  VEKFrmWindow* other = new VEKFrmWindow("other");
  VEKHostTesting::OpenWindow(layout_, other);  // now current
  other->Release();
  EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById("South", "s"), S_OK);
  VEKHostTesting::SetCurrentWindow(layout_, window_);
  EXPECT_EQ(VEKCompassNavigatorUtilities::ActivateQuadrantById("North", "n"), S_OK);
  EXPECT_EQ(VEKHostTesting::CompassCalls(other), AllCalls(2, "South", "s"));
  EXPECT_EQ(VEKHostTesting::CompassCalls(window_), AllCalls(1, "North", "n"));
}

// The quadrant name is what stands between the first "_" and the next; the full
// identifier always goes on unchanged. A missing separator is not tested for:
// the clamped substring then gives the rest of the text.
TEST_F(CompassUtilities, RefreshCompassTakesTheNameBetweenTheFirstTwoSeparators) {
  struct Row {
    const char* fullId;
    const char* name;
    int number;
  };
  const Row rows[] = {
      {"prefix_West_suffix", "West", 4},  // the ordinary form
      {"_North_", "North", 1},            // empty prefix and suffix
      {"a_East_b_c", "East", 3},          // later separators are not looked at
      {"a__South", "", 0},                // adjacent separators: the empty name
      {"__", "", 0},
      {"South", "South", 2},  // no separator: the whole text
      {"", "", 0},
      {"x_South", "South", 2},  // one separator: the text after it
      {"x_", "", 0},            // one separator at the end: nothing after it
      {"_", "", 0},
      {"_East", "East", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fullId);
    VEKHostTesting::CompassCalls(window_).clear();
    long before = VEKHostTesting::LiveComponents();
    EXPECT_EQ(VEKCompassNavigatorUtilities::RefreshCompass(row.fullId), S_OK);
    EXPECT_EQ(VEKHostTesting::CompassCalls(window_), AllCalls(row.number, row.name, row.fullId));
    ExpectBalanced(before);
  }
}

TEST_F(CompassUtilities, RefreshCompassGivesTheResultOfActivation) {
  VEKHostTesting::RefuseInterface(window_, IID_VEKIPLMCompassQuadrantsCustomizationMngt, E_NOTIMPL);
  EXPECT_EQ(VEKCompassNavigatorUtilities::RefreshCompass("a_North_b"), E_NOTIMPL);
  EXPECT_EQ(VEKHostTesting::CompassCalls(window_), Calls{"SetActiveQuadrant(1)"});
}

}  // namespace
