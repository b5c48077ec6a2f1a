// The compass colouring's entry points with each of their allocations
// failing in turn: the documented result, a registry whose records keep
// their invariants, counts and flag that agree with the records, and every
// reference given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "ColoredObjectEntry.h"
#include "FaultPoint.h"
#include "VEKApplicationFrame.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassInTreeManager.h"
#include "VEKCompassTreeTesting.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"
#include "WindowColoringRecord.h"

namespace {

// Stands in for the application's container interface on the window. The factory registered in
// SetUp makes it, so its own allocation is one of those the walk can fail, and then the window has
// no such interface.
class WalkContainerAccess : public VEKIGraphContainerAccess {
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override {
    const auto* window = static_cast<const VEKFrmWindow*>(GetImpl(0));
    // Host lists count from 1, so the loop runs up to and including Size(). The entries are added
    // to whatever the caller's list already holds.
    for (int i = 1; i <= VEKHostTesting::NavigContainers(window).Size(); ++i)
      containers.Append(VEKHostTesting::NavigContainers(window)[i]);
    return S_OK;
  }
};

using Adapter_var = VEKTypedVar<VEKIPLMCompassTreeUpdate>;
constexpr int kObjects = 3;
// The expected name of a colour is worked out by NearestPresent instead of being written here,
// because the palette entry that matches best may be the one whose allocation failed.
const int kColors[kObjects][3] = {{255, 165, 0}, {10, 10, 10}, {0, 96, 64}};

// A window with one container, three coloured objects (the last does not
// answer VEKIRedrawEvent) and a tree node for each.
class Scene {
public:
  // Runs before the fault is armed, so none of these allocations can fail. The objects stay alive
  // through held_ until the scene is deleted.
  Scene() {
    window = Hold(new VEKFrmWindow("w"));
    container = Hold(new VEKNavigContainer("c"));
    VEKHostTesting::AddNavigContainer(window, container);
    for (int i = 0; i < kObjects; ++i) {
      // The flag is true for i = 0 and 1 and false for i = 2. That object exercises the path where
      // nothing can be redrawn, so the tests expect a redraw count of 0 for it.
      objects[i] = Hold(new VEKPLMComponent("o", nullptr, i != 2));
      nodes[i] = Hold(new VEKGraphNode(container, objects[i], "I_Part"));
    }
  }
  // Adopt takes over the reference that QueryInterface handed out. The returned handle keeps a
  // component alive, so it must be gone before Finish compares the live count.
  Adapter_var Adapter() const {
    void* out = nullptr;
    // A failed query gives an empty handle, which Set would dereference. The scenarios therefore
    // fetch the adapter before arming the fault.
    if (window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out) < 0) return {};
    return Adapter_var::Adopt(static_cast<VEKIPLMCompassTreeUpdate*>(out));
  }
  // The five lists run in parallel: the n-th colour values belong to the n-th object. Since the
  // lists count from 1, objects[i] is expected at position i + 1 in the record.
  long Set(const Adapter_var& adapter) const {
    VEKListPtrVEKBaseUnknown list;
    VEKRawCollint red, green, blue, transparency;
    for (int i = 0; i < kObjects; ++i) {
      list.Append(objects[i]);
      red.Append(kColors[i][0]);
      green.Append(kColors[i][1]);
      blue.Append(kColors[i][2]);
      transparency.Append(0);
    }
    return adapter->SetTreeRGBTForQuadrant(&list, red, green, blue, transparency);
  }
  std::vector<std::string> Display(int i) const {
    // The node's call log grows over the scenario, so the old length marks where this display
    // begins. With 3 calls logged before and 2 added, the result is the last 2.
    std::size_t before = VEKHostTesting::Calls(nodes[i]).size();
    VEKCompassInTreeEnabler::NodeIconDisplay(objects[i], nodes[i], "I_Part");
    return {VEKHostTesting::Calls(nodes[i]).begin() + static_cast<std::ptrdiff_t>(before),
            VEKHostTesting::Calls(nodes[i]).end()};
  }

  VEKFrmWindow* window;
  VEKNavigContainer* container;
  VEKPLMComponent* objects[kObjects];
  VEKGraphNode* nodes[kObjects];

private:
  template <class T>
  T* Hold(T* object) {
    // Adopt takes the reference that came with new, so no Release is needed. The raw pointer
    // handed back is good for as long as held_ keeps its handle.
    held_.push_back(VEKBaseUnknown_var::Adopt(object));
    return object;
  }
  std::vector<VEKBaseUnknown_var> held_;
};

// Gives null for an empty registry and also for one with several records, so a caller's null check
// covers both.
WindowColoringRecord* OnlyRecord() {
  return g_WindowRegistry.Size() == 1 ? static_cast<WindowColoringRecord*>(g_WindowRegistry[1]) : nullptr;
}

int PositionOf(const WindowColoringRecord& record, VEKBaseUnknown* object) {
  VEKBaseUnknown_var handle(object);
  const ColoredObjectEntry* entry = record.FindColoredObject(handle);
  // An object whose index entry could not be allocated is simply absent from the record and shows
  // up here as -1.
  return entry ? entry->position : -1;
}

// The name of the nearest colour among the palette entries that could be made.
std::string NearestPresent(int r, int g, int b) {
  const ColorIconEntry* best = nullptr;
  long long bestDistance = 0;
  for (int i = 1; i <= ColorPalette.Size(); ++i) {
    const auto* entry = static_cast<const ColorIconEntry*>(ColorPalette[i]);
    // An entry that could not be allocated leaves a null slot, so the palette keeps its full size
    // and has to be read with this check.
    if (!entry) continue;
    // The squared distance is enough, as only the order matters. From (255, 165, 0) to (10, 10,
    // 10) it is 60025 + 24025 + 100 = 84150.
    long long d = 1LL * (r - entry->r) * (r - entry->r) + 1LL * (g - entry->g) * (g - entry->g) +
                  1LL * (b - entry->b) * (b - entry->b);
    // The strict comparison keeps the earlier entry on a tie. The module must settle ties the same
    // way for the names to match.
    if (!best || d < bestDistance) {
      best = entry;
      bestDistance = d;
    }
  }
  VEKUnicodeString name;
  if (best) best->FormatColorIconName(name);
  return name.Str();
}

// A coloured node shows the colour icon as its main pixmap and its former icon as the secondary
// one. The comparison covers the order too, so the reset has to come first.
std::vector<std::string> ColourCalls(const std::string& name) {
  return {"ResetNodePixmaps", "SetNodePixmap(" + name + ")", "SetNodeSecondaryPixmap(I_Part,0,0,1)"};
}
const std::vector<std::string> kDefaultCalls = {"ResetNodePixmaps", "SetNodePixmap(I_Part)"};

class TreeFaultWalk : public ::testing::Test {
protected:
  void SetUp() override {
    // The extensions belong to the class name, not to one window, so they must be in place before
    // a scenario queries its window and are removed again in TearDown.
    VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess, [] { return new WalkContainerAccess; });
    VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate,
                                [] { return new VEKAuthoringCompassTreeUpdateAdapter; });
    VEKHostTesting::RegisterPixmapName("I_Part");
  }
  void TearDown() override {
    VEKDictionary::RemoveExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess);
    VEKDictionary::RemoveExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate);
  }

  // Every scenario starts from the module's load state...
  static long Fresh() {
    VEKHostTesting::ResetFrame();
    VEKCompassTreeTesting::ResetModuleState();
    // The baseline is read after both resets; taken earlier, it would include components that the
    // resets themselves release.
    return VEKHostTesting::LiveComponents();
  }
  // ...and ends with the window unregistered, nothing of the colouring left
  // in the module, and every component it held given back.
  static void Finish(Scene*& scene, VEKFrmWindow* window, long live) {
    while (g_WindowRegistry.Size() > 0 && g_pCompassInTreeManager) VEKCompassInTreeEnabler::UnregisterWindow(window);
    // A scenario may have registered the window more than once, which is why the loop above
    // repeats. It also stops when the manager is gone.
    EXPECT_EQ(g_WindowRegistry.Size(), 0);
    EXPECT_EQ(ColorPalette.Size(), 0);
    // The scene's handles must go before the live count is compared, or its own window, container,
    // objects and nodes would look like leaks.
    delete scene;
    scene = nullptr;
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live) << "a reference was not given back";
    VEKCompassTreeTesting::ResetModuleState();
  }

  // Plain: no values, no cache, no index; coloured: an index. The count and
  // the flag follow the one record.
  static void ExpectConsistent(const WindowColoringRecord& record) {
    if (!record.isActive) {
      // Sizes are not negative, so a sum of 0 means that the four lists are empty.
      EXPECT_EQ(record.red.Size() + record.green.Size() + record.blue.Size() + record.transparency.Size(), 0);
      EXPECT_EQ(record.iconNameCache.Size(), 0);
      EXPECT_EQ(record.objectIndex, nullptr);
    } else {
      // Only the index itself is required here, not its size: single entries may have failed while
      // the record still counts as coloured.
      EXPECT_NE(record.objectIndex, nullptr);
    }
    // Holds only while the registry has exactly one record, so callers get the record from
    // OnlyRecord first.
    EXPECT_EQ(g_iActivationCount, record.isActive ? 1 : 0);
  }
};

TEST_F(TreeFaultWalk, RegisterWindowCountsTheWindowAndAddsWhatItCanMake) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    const long live = Fresh();
    auto* scene = new Scene;
    // Arming after the set-up and disarming before the checks confines the failure to the call
    // under test.
    fault.Arm();
    VEKCompassInTreeEnabler::RegisterWindow(scene->window);
    fault.Disarm();
    // The window is counted even when the manager or its record could not be made, unlike a raise,
    // which takes the count back.
    EXPECT_EQ(g_iRegisteredWindowCount, 1);
    if (!g_pCompassInTreeManager) {
      EXPECT_EQ(g_WindowRegistry.Size(), 0);
    }
    EXPECT_LE(g_WindowRegistry.Size(), 1);
    // A later registration makes what the failed one could not.
    VEKCompassInTreeEnabler::RegisterWindow(scene->window);
    EXPECT_NE(g_pCompassInTreeManager, nullptr);
    // A lower bound, because the first call may already have made its record and this test leaves
    // open whether a second registration adds another.
    EXPECT_GE(g_WindowRegistry.Size(), 1);
    Finish(scene, scene->window, live);
  });
  EXPECT_EQ(counts.first, 3);  // the manager, the record, the registry index's table
}

TEST_F(TreeFaultWalk, SetTreeRGBTForQuadrantColoursWhatItCouldIndex) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    const long live = Fresh();
    auto* scene = new Scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene->window);
    Adapter_var adapter = scene->Adapter();
    fault.Arm();
    // Success is reported whichever allocation fails; the loss shows in the record and the icons
    // instead.
    EXPECT_EQ(scene->Set(adapter), 0);
    fault.Disarm();
    // Drops the adapter's reference, which Finish would otherwise report as not given back.
    adapter = Adapter_var();

    WindowColoringRecord* record = OnlyRecord();
    ASSERT_NE(record, nullptr);
    ExpectConsistent(*record);
    EXPECT_EQ(g_bIsOneQuadrantActivated, record->isActive ? 1 : 0);
    // The size is 54 even when one entry failed, since the failed one keeps its place as a null
    // slot.
    EXPECT_EQ(ColorPalette.Size(), 54);
    for (int i = 0; i < kObjects; ++i) {
      SCOPED_TRACE("object " + std::to_string(i + 1));
      int position = PositionOf(*record, scene->objects[i]);
      // A failed entry must not shift the others, because the position selects the colour values:
      // if the second fails, the positions are 1, -1 and 3.
      EXPECT_TRUE(position == -1 || position == i + 1);
      // The condition groups as (not indexed or i == 2), giving 0, and 1 otherwise. It is an upper
      // bound.
      EXPECT_LE(VEKHostTesting::RedrawCount(scene->objects[i]), position == -1 || i == 2 ? 0 : 1);
      // Without its container-access interface the window keeps the containers
      // it had (none): its nodes cannot be reached and show their defaults.
      const bool reachable = position != -1 && record->containers.Size() == 1;
      const std::string name = NearestPresent(kColors[i][0], kColors[i][1], kColors[i][2]);
      EXPECT_EQ(scene->Display(i), reachable ? ColourCalls(name) : kDefaultCalls);
    }
    Finish(scene, scene->window, live);
  });
  // That is at least 58 module allocations. The first count is for the module's own memory, the
  // second for host components.
  EXPECT_GE(counts.first, 54 + 1 + kObjects);  // the palette, the index, the entries
  EXPECT_GE(counts.second, 1);                 // at least the container access extension
}

TEST_F(TreeFaultWalk, ResetTreeRGBTForQuadrantAlwaysTakesTheColouringOff) {
  WalkAllocations([](FaultPoint& fault) {
    const long live = Fresh();
    auto* scene = new Scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene->window);
    Adapter_var adapter = scene->Adapter();
    ASSERT_EQ(scene->Set(adapter), 0);
    // Displaying the nodes first fills the icon name cache, so the reset has cached names to drop
    // as well as the index and the colour values.
    for (int i = 0; i < kObjects; ++i) scene->Display(i);
    fault.Arm();
    EXPECT_EQ(adapter->ResetTreeRGBTForQuadrant(), 0);
    fault.Disarm();
    adapter = Adapter_var();

    WindowColoringRecord* record = OnlyRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isActive);
    ExpectConsistent(*record);
    EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
    for (int i = 0; i < kObjects; ++i) {
      // One redraw from the setting; the reset's may fail with its interface.
      if (i != 2) {
        // With the one redraw from the setting, the total is 1 when the reset's redraw fails and 2
        // when it succeeds.
        EXPECT_GE(VEKHostTesting::RedrawCount(scene->objects[i]), 1);
      }
      EXPECT_LE(VEKHostTesting::RedrawCount(scene->objects[i]), i == 2 ? 0 : 2);
      EXPECT_EQ(scene->Display(i), kDefaultCalls);
    }
    Finish(scene, scene->window, live);
  });
}

TEST_F(TreeFaultWalk, NodeIconDisplayUsesTheNameEvenWhenItCannotCacheIt) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    const long live = Fresh();
    auto* scene = new Scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene->window);
    ASSERT_EQ(scene->Set(scene->Adapter()), 0);
    // Nothing fails while the colours are set here, so the palette is whole and object 0, set to
    // (255, 165, 0), gets its exact colour.
    const std::vector<std::string> colour = ColourCalls("I_Color_255_165_000_000");
    fault.Arm();
    // This has to be the first display after the setting, as a later one could find the name in
    // the cache and allocate nothing.
    std::vector<std::string> calls = scene->Display(0);
    fault.Disarm();
    EXPECT_EQ(calls, colour);
    WindowColoringRecord* record = OnlyRecord();
    ASSERT_NE(record, nullptr);
    // The cache gains a slot even when its entry could not be allocated; the slot is then null.
    ASSERT_EQ(record->iconNameCache.Size(), 1);
    const bool cached = record->iconNameCache[1] != nullptr;
    // The next display searches again for a name it could not cache.
    EXPECT_EQ(scene->Display(0), colour);
    // A cached name is reused, so the size stays 1. After a null slot the second search appends
    // another, making 2.
    EXPECT_EQ(record->iconNameCache.Size(), cached ? 1 : 2);
    Finish(scene, scene->window, live);
  });
  EXPECT_GE(counts.first, 1);  // the cache entry
}

TEST_F(TreeFaultWalk, UnregisteringAColouredWindowNeedsNoMemory) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    const long live = Fresh();
    auto* scene = new Scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene->window);
    ASSERT_EQ(scene->Set(scene->Adapter()), 0);
    // Leaves a cached name behind, so that unregistering has a cache to free along with the index
    // and the palette.
    scene->Display(0);
    fault.Arm();
    VEKCompassInTreeEnabler::UnregisterWindow(scene->window);
    fault.Disarm();
    // The last window to leave takes the manager with it, so Finish finds an empty registry and
    // skips its loop.
    EXPECT_EQ(g_pCompassInTreeManager, nullptr);
    EXPECT_EQ(g_iActivationCount, 0);
    EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
    Finish(scene, scene->window, live);
  });
  // With both counts at 0 there is no allocation to fail, so taking a window off cannot be stopped
  // by a lack of memory.
  EXPECT_EQ(counts.first, 0);
  EXPECT_EQ(counts.second, 0);
}

}  // namespace
