// What a tree node shows when the host draws it: the colour icon of its first
// coloured candidate with its default icon as secondary icon, or its default
// icon; and the window's icon-name cache behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "CompassTreeFixture.h"
#include "FixedMappings.h"
#include "VEKHostTesting.h"
#include "WindowRegistryIndex.h"

namespace {

using Lines = std::vector<std::string>;

class NodeIconDisplayTest : public TwoWindowsTest {
protected:
  static const Lines& ColorCalls(const char* icon) {
    static Lines lines;
    lines = {"ResetNodePixmaps", std::string("SetNodePixmap(") + icon + ")", "SetNodeSecondaryPixmap(I_Part,0,0,1)"};
    return lines;
  }
  static Lines DefaultCalls() { return {"ResetNodePixmaps", "SetNodePixmap(I_Part)"}; }
};

// Window A coloured {p1, p2} with (255, 165, 0) and (0, 0, 0); a node of A
// drawn for candidate p1. Each row changes one thing.
struct Scene {
  VEKGraphNode* node = nullptr;
  VEKListValVEKBaseUnknown_var candidates;
};

TEST_F(NodeIconDisplayTest, OutcomesOfTheColourIconSearch) {
  const char* kOrange = "I_Color_255_165_000_000";
  using Arrange = std::function<void(Scene&)>;
  struct Case {
    const char* what;
    Arrange arrange;
    HRESULT result;
    const char* name;  // "untouched" when the search leaves it
  } cases[] = {
      {"no candidates", [&](Scene& s) { s.candidates.RemoveAll(); }, S_OK, "untouched"},
      {"node without container", [&](Scene& s) { VEKHostTesting::SetContainer(s.node, nullptr); }, S_OK, "untouched"},
      {"container of no registered window",
       [&](Scene& s) { VEKHostTesting::SetContainer(s.node, Make<VEKNavigContainer>("elsewhere")); }, S_OK,
       "untouched"},
      {"container that is no navigation container",
       [&](Scene& s) {
         VEKHostTesting::SetContainer(s.node, p3_);
         RecordOf(a_)->containers.Append(VEKBaseUnknown_var(p2_));
       },
       S_OK, "untouched"},
      {"record of the node's window not active",
       [&](Scene&) {
         ResetColors(a_);
         SetColors(b_, {p1_}, {{255, 165, 0}});
       },
       S_OK, "untouched"},
      {"red empty", [&](Scene&) { SetValues(a_, {p1_}, {}, {165}, {0}); }, E_FAIL, "untouched"},
      {"blue empty", [&](Scene&) { SetValues(a_, {p1_}, {255}, {165}, {}); }, E_FAIL, "untouched"},
      {"no candidate indexed", [&](Scene& s) { s.candidates[1] = p3_; }, S_OK, "untouched"},
      {"position beyond red",
       [&](Scene& s) {
         SetValues(a_, {p1_, p2_}, {1}, {1, 2}, {1, 2});
         s.candidates[1] = p2_;
       },
       E_FAIL, "untouched"},
      {"position beyond green",
       [&](Scene& s) {
         SetValues(a_, {p1_, p2_}, {1, 2}, {1}, {1, 2});
         s.candidates[1] = p2_;
       },
       E_FAIL, "untouched"},
      {"position beyond blue",
       [&](Scene& s) {
         SetValues(a_, {p1_, p2_}, {1, 2}, {1, 2}, {1});
         s.candidates[1] = p2_;
       },
       E_FAIL, "untouched"},
      {"palette search fails", [&](Scene&) { ReleaseColorPalette(); }, E_FAIL, "untouched"},
      {"colour in the cache",
       [&](Scene&) {
         RecordOf(a_)->CacheIconName(new ColorIconEntry(255, 165, 0, "I_Cached"));
         VEKHostTesting::RegisterPixmapName("I_Cached");
       },
       S_OK, "I_Cached"},
      {"palette search succeeds", [&](Scene&) {}, S_OK, kOrange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEKCompassTreeTesting::ResetModuleState();
    VEKCompassInTreeEnabler::RegisterWindow(a_);
    VEKCompassInTreeEnabler::RegisterWindow(b_);
    SetColors(a_, {p1_, p2_}, {{255, 165, 0}, {0, 0, 0}});
    Scene scene;
    scene.node = MakeNode(a_, p1_);
    scene.candidates.Append(VEKBaseUnknown_var(p1_));
    c.arrange(scene);
    const int cached = RecordOf(a_)->iconNameCache.Size();

    VEKUnicodeString name("untouched");
    EXPECT_EQ(g_pCompassInTreeManager->ComputeNodeColorIconName(scene.node, scene.candidates, name), c.result);
    EXPECT_EQ(name.Str(), c.name);
    const bool coloured = std::string(c.name) != "untouched";
    EXPECT_EQ(RecordOf(a_)->iconNameCache.Size(), cached + (std::string(c.name) == kOrange ? 1 : 0));

    // Every row ends with a colouring set (of A, or of B after A's reset):
    // the display sees the flag as the entry points left it.
    EXPECT_EQ(g_bIsOneQuadrantActivated, 1);
    VEKCompassInTreeEnabler::NodeIconDisplay2(scene.candidates, scene.node, "I_Part");
    EXPECT_EQ(scene.node->GetNodePixmap().Str(), coloured ? c.name : "I_Part");
    EXPECT_EQ(scene.node->GetNodeSecondaryPixmap().Str(), coloured ? "I_Part" : "");
  }
  VEKUnicodeString name("untouched");
  VEKListValVEKBaseUnknown_var candidates;
  candidates.Append(VEKBaseUnknown_var(p1_));
  EXPECT_EQ(g_pCompassInTreeManager->ComputeNodeColorIconName(nullptr, candidates, name), S_OK);
  EXPECT_EQ(name.Str(), "untouched");
}

TEST_F(NodeIconDisplayTest, ColourPathCallsResetThenColourThenSecondaryDefault) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{0, 192, 255}});
  VEKGraphNode* node = MakeNode(a_, p1_);
  Display(node);
  EXPECT_EQ(VEKHostTesting::Calls(node), ColorCalls("I_Color_000_191_255_000"));

  // The secondary icon is what the host's catalogue makes of the default icon.
  VEKGraphNode* unknown = Make<VEKGraphNode>(ContainerOf(a_), p1_, "I_Unknown");
  VEKCompassInTreeEnabler::NodeIconDisplay(p1_, unknown, "I_Unknown");
  EXPECT_EQ(unknown->GetNodeSecondaryPixmap().Str(), "I_PlaceHolder");
}

TEST_F(NodeIconDisplayTest, NoNodeOrNoCandidateTouchesNothing) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{0, 0, 0}});
  VEKGraphNode* node = MakeNode(a_, p1_);
  VEKCompassInTreeEnabler::NodeIconDisplay(nullptr, node, "I_Part");
  EXPECT_TRUE(VEKHostTesting::Calls(node).empty());
  // The node's object is the second argument: with none, or one that is no
  // tree node, no node is touched, not even a tree node given as candidate,
  // and nothing is cached.
  VEKCompassInTreeEnabler::NodeIconDisplay(node, nullptr, "I_Part");
  VEKCompassInTreeEnabler::NodeIconDisplay(node, p2_, "I_Part");
  VEKListValVEKBaseUnknown_var candidates;
  candidates.Append(VEKBaseUnknown_var(p1_));
  VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, nullptr, "I_Part");
  VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, p2_, "I_Part");
  EXPECT_TRUE(VEKHostTesting::Calls(node).empty());
  EXPECT_EQ(RecordOf(a_)->iconNameCache.Size(), 0);

  VEKListValVEKBaseUnknown_var none;
  VEKCompassInTreeEnabler::NodeIconDisplay2(none, node, "I_Part");
  EXPECT_EQ(VEKHostTesting::Calls(node), DefaultCalls());
}

TEST_F(NodeIconDisplayTest, DefaultIconWithoutManagerOrFlag) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{0, 0, 0}});
  VEKGraphNode* node = MakeNode(a_, p1_);
  g_bIsOneQuadrantActivated = 0;
  Display(node);
  EXPECT_EQ(VEKHostTesting::Calls(node), DefaultCalls());

  g_bIsOneQuadrantActivated = 1;
  VEKCompassInTreeEnabler::UnregisterWindow(b_);  // the count falls to 0: no manager
  ASSERT_EQ(g_pCompassInTreeManager, nullptr);
  VEKHostTesting::Calls(node).clear();
  Display(node);
  EXPECT_EQ(VEKHostTesting::Calls(node), DefaultCalls());
  EXPECT_EQ(RecordOf(a_)->iconNameCache.Size(), 0);
}

TEST_F(NodeIconDisplayTest, FirstColouredCandidateWins) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_, p2_}, {{255, 0, 0}, {0, 0, 255}});
  VEKGraphNode* node = MakeNode(a_, p3_);
  struct Case {
    std::vector<VEKBaseUnknown*> candidates;
    const char* shown;
  } cases[] = {{{p1_, p2_}, "I_Color_255_000_000_000"},
               {{p2_, p1_}, "I_Color_000_000_255_000"},
               {{nullptr, p2_}, "I_Color_000_000_255_000"},
               {{p3_, p1_}, "I_Color_255_000_000_000"}};
  for (const Case& c : cases) {
    VEKListValVEKBaseUnknown_var candidates;
    for (VEKBaseUnknown* object : c.candidates) candidates.Append(VEKBaseUnknown_var(object));
    VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, node, "I_Part");
    EXPECT_EQ(node->GetNodePixmap().Str(), c.shown);
  }
}

TEST_F(NodeIconDisplayTest, CacheHoldsExactColoursAndIsEmptiedByReset) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_, p2_}, {{10, 10, 10}, {12, 12, 12}});
  VEKGraphNode* n1 = MakeNode(a_, p1_);
  VEKGraphNode* n2 = MakeNode(a_, p2_);
  Display(n1);
  Display(n2);
  Display(n1);  // found in the cache: no new entry
  EXPECT_EQ(n1->GetNodePixmap().Str(), "I_Color_000_000_000_000");
  EXPECT_EQ(n2->GetNodePixmap().Str(), "I_Color_000_000_000_000");
  const WindowColoringRecord& record = *RecordOf(a_);
  EXPECT_EQ(CacheNames(record), (Lines{"I_Color_000_000_000_000", "I_Color_000_000_000_000"}));
  const auto* second = static_cast<const ColorIconEntry*>(record.iconNameCache[2]);
  EXPECT_EQ((Rgb{second->r, second->g, second->b}), (Rgb{12, 12, 12}));

  ResetColors(a_);
  VEKHostTesting::Calls(n1).clear();
  Display(n1);
  EXPECT_EQ(VEKHostTesting::Calls(n1), DefaultCalls());
  EXPECT_EQ(record.iconNameCache.Size(), 0);
}

// A node drawn again shows its object's colour as the colouring now gives it:
// recoloured in place, taken off and set again, with colours the cache
// already holds or not.
TEST_F(NodeIconDisplayTest, NodeDrawnAgainFollowsEachNewColouring) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKGraphNode* n1 = MakeNode(a_, p1_);
  VEKGraphNode* n2 = MakeNode(a_, p2_);
  struct Step {
    const char* what;
    bool resetFirst;
    Rgb c1, c2;
    const char* shown1;
    const char* shown2;
  } steps[] = {
      {"first colouring", false, {255, 0, 0}, {0, 0, 255}, "I_Color_255_000_000_000", "I_Color_000_000_255_000"},
      {"colours swapped in place",
       false,
       {0, 0, 255},
       {255, 0, 0},
       "I_Color_000_000_255_000",
       "I_Color_255_000_000_000"},
      {"a colour not cached yet",
       false,
       {0, 128, 0},
       {0, 128, 0},
       "I_Color_000_128_000_000",
       "I_Color_000_128_000_000"},
      {"set again after a reset", true, {255, 0, 0}, {0, 128, 0}, "I_Color_255_000_000_000", "I_Color_000_128_000_000"},
  };
  for (const Step& step : steps) {
    if (step.resetFirst) ResetColors(a_);
    SetColors(a_, {p1_, p2_}, {step.c1, step.c2});
    for (int drawn = 0; drawn < 2; ++drawn) {
      Display(n1);
      Display(n2);
      EXPECT_EQ(n1->GetNodePixmap().Str(), step.shown1) << step.what;
      EXPECT_EQ(n2->GetNodePixmap().Str(), step.shown2) << step.what;
    }
  }
  // Every exact colour met once in the cache, over the recolourings in place.
  EXPECT_EQ(CacheNames(*RecordOf(a_)), (Lines{"I_Color_255_000_000_000", "I_Color_000_128_000_000"}));
}

TEST_F(NodeIconDisplayTest, CacheEntryThatCannotBeAllocatedStillColoursTheNode) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{255, 0, 0}});
  VEKGraphNode* node = MakeNode(a_, p1_);
  VEKModuleMemory::FailAllocation(1);
  Display(node);
  EXPECT_EQ(VEKHostTesting::Calls(node), ColorCalls("I_Color_255_000_000_000"));
  Display(node);  // searched again, and cached this time
  EXPECT_EQ(node->GetNodePixmap().Str(), "I_Color_255_000_000_000");
  EXPECT_EQ(CacheNames(*RecordOf(a_)), (Lines{"", "I_Color_255_000_000_000"}));
}

// Components whose addresses agree in their low 32 bits share an index key:
// each must still show its own colour, and one that is not coloured none.
TEST_F(NodeIconDisplayTest, ObjectsSharingTheTruncatedKeyKeepTheirOwnColours) {
  FixedMappings storage;
  if (!storage.MapApart(3)) GTEST_SKIP() << "no free addresses to place the components at";

  VEKPLMComponent* placed[3];
  for (int i = 0; i < 3; ++i) {
    VEKHostTesting::PlaceNextComponentAt(storage.Page(i), FixedMappings::kSize);
    placed[i] = new VEKPLMComponent("placed", nullptr, true);
    ASSERT_EQ(static_cast<void*>(placed[i]), storage.Page(i));
  }
  {
    VEKCompassInTreeEnabler::RegisterWindow(a_);
    SetColors(a_, {placed[0], placed[1]}, {{255, 0, 0}, {0, 0, 255}});
    const char* expected[3] = {"I_Color_255_000_000_000", "I_Color_000_000_255_000", "I_Part"};
    for (int i = 0; i < 3; ++i) {
      VEKBaseUnknown_var node = VEKBaseUnknown_var::Adopt(new VEKGraphNode(ContainerOf(a_), placed[i], "I_Part"));
      VEKCompassInTreeEnabler::NodeIconDisplay(placed[i], node.GetPointer(), "I_Part");
      EXPECT_EQ(static_cast<VEKGraphNode*>(node.GetPointer())->GetNodePixmap().Str(), expected[i]) << i;
    }
    VEKCompassInTreeEnabler::UnregisterWindow(a_);
  }
  for (VEKPLMComponent* component : placed) EXPECT_EQ(component->Release(), 0u);
}

}  // namespace

namespace {

// A node keeps the name its first display found. Every public way to empty
// the window's icon-name cache while its colouring stays on (or is set again)
// must leave the next display with a name that is still there.
TEST_F(NodeIconDisplayTest, CacheEmptiedWhileColouredThenDisplayedAgain) {
  using Empty = std::function<void()>;
  struct Case {
    const char* what;
    Empty empty;
  } cases[] = {
      {"the record's ClearIconNameCache", [&] { RecordOf(a_)->ClearIconNameCache(); }},
      {"reset and set again",
       [&] {
         ResetColors(a_);
         SetColors(a_, {p1_}, {{255, 0, 0}});
       }},
      {"unregistered and registered again",
       [&] {
         VEKCompassInTreeEnabler::UnregisterWindow(a_);
         VEKCompassInTreeEnabler::RegisterWindow(a_);
         SetColors(a_, {p1_}, {{255, 0, 0}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEKCompassTreeTesting::ResetModuleState();
    VEKCompassInTreeEnabler::RegisterWindow(a_);
    SetColors(a_, {p1_}, {{255, 0, 0}});
    VEKGraphNode* node = MakeNode(a_, p1_);
    Display(node);  // found and kept
    ASSERT_EQ(node->GetNodePixmap().Str(), "I_Color_255_000_000_000");
    c.empty();
    EXPECT_EQ(RecordOf(a_)->iconNameCache.Size(), 0);
    Display(node);
    EXPECT_EQ(node->GetNodePixmap().Str(), "I_Color_255_000_000_000");
    EXPECT_EQ(CacheNames(*RecordOf(a_)), (Lines{"I_Color_255_000_000_000"}));
  }
}

// Once the registry's index is lost for want of memory, a display walks the
// registry: a node whose container no registered window holds shows its
// default icon, as it does while the index answers.
TEST_F(NodeIconDisplayTest, WalkPathGivesTheDefaultIconForAContainerNoWindowHolds) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{255, 0, 0}});
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  VEKCompassInTreeEnabler::RegisterWindow(MakeWindow("C"));
  VEKCompassInTreeEnabler::RegisterWindow(MakeWindow("D"));
  // The fifth window's record is had; its key's table cannot grow.
  VEKModuleMemory::FailAllocation(2);
  VEKCompassInTreeEnabler::RegisterWindow(MakeWindow("E"));
  VEKModuleMemory::FailAllocation(0);
  ASSERT_FALSE(g_WindowRegistryIndex.Follows()) << "the index was not lost";

  VEKGraphNode* inA = MakeNode(a_, p1_);
  VEKGraphNode* elsewhere = Make<VEKGraphNode>(Make<VEKNavigContainer>("elsewhere"), p1_, "I_Part");
  Display(inA);
  Display(elsewhere);
  EXPECT_EQ(inA->GetNodePixmap().Str(), "I_Color_255_000_000_000");
  EXPECT_EQ(VEKHostTesting::Calls(elsewhere), DefaultCalls());
  ASSERT_FALSE(g_WindowRegistryIndex.Follows());
}

}  // namespace
