// The sandbox's world on its own, against the host stand-in: the trees it
// draws, and what it notes of the module's calls, so that the runner reports
// them without looking at every node or window.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"

namespace vek_sandbox {
namespace {

class SandboxWorldTest : public ::testing::Test {
protected:
  void SetUp() override { live_ = VEKHostTesting::LiveComponents(); }
  void TearDown() override {
    world_.Release();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
  }

  NameId Declare(const std::string& name, NameKind kind) { return names_.Add(name, kind, ++line_); }
  NameId Window(const std::string& name) {
    NameId id = Declare(name, NameKind::Window);
    world_.WindowNamed(id);
    return id;
  }
  NameId Container(const std::string& name, const std::vector<NameId>& windows) {
    NameId id = Declare(name, NameKind::Container);
    world_.AddContainer(id, windows);
    return id;
  }
  NameId Component(const std::string& name) {
    NameId id = Declare(name, NameKind::Component);
    world_.AddComponent(id, "", true, true);
    return id;
  }
  NameId Node(const std::string& name, NameId container, NameId parent = kNoName, NameId component = kNoName) {
    NameId id = Declare(name, NameKind::Node);
    world_.AddNode(id, container, component, "I_Part", parent);
    return id;
  }
  std::vector<std::pair<std::string, int>> Tree(NameId window) {
    std::vector<std::pair<std::string, int>> rows;
    for (const TreeRow& r : world_.TreeOf(window)) rows.emplace_back(world_.Name(r.node), r.depth);
    return rows;
  }

  NameTable names_;
  SandboxWorld world_{names_};
  int line_ = 0;
  long live_ = 0;
};

// Roots in the order they were made, each followed by its subtree with
// children in the order they were made; a node whose parent the window does
// not show is a root there; a container listed twice shows its nodes once.
TEST_F(SandboxWorldTest, ATreeIsDrawnParentsFirstInTheOrderItWasMade) {
  NameId main = Window("Main"), side = Window("Side");
  NameId own = Container("own", {main});
  NameId shared = Container("shared", {main, side, main});
  NameId root = Node("root", own);
  NameId a = Node("a", own, root);
  Node("late-root", shared);
  Node("a-1", own, a);
  Node("b", shared, root);  // another container, same window: still under root
  Node("a-2", own, a);
  Node("loose", kNoName, root);  // in no container: shown nowhere
  NameId c = Node("c", shared, a);
  Node("c-1", own, c);

  using Rows = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Tree(main),
            (Rows{{"root", 0}, {"a", 1}, {"a-1", 2}, {"a-2", 2}, {"c", 2}, {"c-1", 3}, {"b", 1}, {"late-root", 0}}));
  // Side shows only the shared container: b and c lose their parents there.
  EXPECT_EQ(Tree(side), (Rows{{"late-root", 0}, {"b", 0}, {"c", 0}}));
}

TEST_F(SandboxWorldTest, AChainOfAnyDepthIsWalkedWithoutRecursion) {
  NameId w = Window("W");
  NameId c = Container("c", {w});
  const int depth = 200000;
  NameId parent = kNoName;
  for (int i = 0; i < depth; ++i) parent = Node(std::string("n").append(std::to_string(i)), c, parent);
  std::vector<TreeRow> rows = world_.TreeOf(w);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(depth));
  EXPECT_EQ(rows.back().depth, depth - 1);
  EXPECT_EQ(world_.Name(rows.back().node), "n199999");
}

// Calls the module makes on a node or a compass outside any display the
// sandbox asked for are noted as they happen, once a node or window, in order.
TEST_F(SandboxWorldTest, TheModulesCallsAreNotedWhereTheyHappen) {
  NameId w = Window("W"), v = Window("V");
  NameId c = Container("c", {w});
  NameId part = Component("part");
  NameId first = Node("first", c, kNoName, part), second = Node("second", c, kNoName, part);
  NameId third = Node("third", c);
  EXPECT_TRUE(world_.TakeTouchedNodes().empty());

  world_.Node(second)->SetNodeSecondaryPixmap(VEKUnicodeString("I_B"), 0, 0, 1);
  world_.Node(first)->ResetNodePixmaps();
  world_.Node(third)->SetNodePixmap(VEKUnicodeString("I_A"));
  world_.Node(second)->SetNodeSecondaryPixmap(VEKUnicodeString("I_C"), 0, 0, 1);
  EXPECT_EQ(world_.TakeTouchedNodes(), (std::vector<NameId>{second, first, third}));
  EXPECT_EQ(world_.TakeCalls(second),
            (std::vector<std::string>{"SetNodeSecondaryPixmap(I_B,0,0,1)", "SetNodeSecondaryPixmap(I_C,0,0,1)"}));
  EXPECT_TRUE(world_.TakeCalls(second).empty());  // taken once
  EXPECT_TRUE(world_.TakeTouchedNodes().empty());

  void* out = nullptr;
  ASSERT_GE(world_.Window(v)->QueryInterface(IID_VEKIPLMCompassBehaviorMngt, &out), 0);
  static_cast<VEKBaseUnknown*>(out)->Release();
  out = nullptr;
  ASSERT_GE(world_.Window(v)->QueryInterface(IID_VEKIPLMCompassQuadrantsCustomizationMngt, &out), 0);
  static_cast<VEKBaseUnknown*>(out)->Release();
  EXPECT_EQ(world_.TakeWatchedWindows(), std::vector<NameId>{v});
  EXPECT_TRUE(world_.TakeWatchedWindows().empty());

  EXPECT_EQ(world_.NodesShowing(part), (std::vector<NameId>{first, second}));
  EXPECT_EQ(world_.ComponentOf(world_.Component(part)), part);
  EXPECT_EQ(world_.ComponentOf(world_.Node(first)), kNoName);
}

// Components are found by address whether they came before the last lookup
// or since, across the merges of those made since into the sorted ones:
// lookups interleave with new components (as redraws do with a session that
// keeps making them) and then come after a long run without any.
TEST_F(SandboxWorldTest, ComponentsFoundByAddressAsTheyCome) {
  std::vector<NameId> made;
  std::minstd_rand random(7);
  auto findsAll = [&] {
    for (NameId id : made)
      if (world_.ComponentOf(world_.Component(id)) != id) return false;
    return true;
  };
  for (int i = 0; i < 5000; ++i) {
    made.push_back(Component(std::string("a").append(std::to_string(i))));
    if (i >= 3000) continue;  // the last ones come with no lookup between them
    const NameId earlier = made[random() % made.size()];
    ASSERT_EQ(world_.ComponentOf(world_.Component(earlier)), earlier) << "after " << i;
    ASSERT_EQ(world_.ComponentOf(world_.Component(made.back())), made.back()) << "after " << i;
    if (i % 700 == 0) {
      ASSERT_TRUE(findsAll()) << "after " << i;
    }
  }
  EXPECT_TRUE(findsAll());
  const NameId node = Node("n", Container("c", {}));
  EXPECT_EQ(world_.ComponentOf(world_.Node(node)), kNoName);
  EXPECT_EQ(world_.ComponentOf(nullptr), kNoName);
}

}  // namespace
}  // namespace vek_sandbox
