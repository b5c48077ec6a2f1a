// The compass colouring's entry points with each host call they make raising
// in turn: the raise passes through, the registry's records keep their
// invariants, the count and the flag agree with them, the next normal call
// works, and every reference and module allocation is given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "RaiseWalk.h"
#include "VEKApplicationFrame.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassInTreeManager.h"
#include "VEKCompassTreeTesting.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKModuleMemory.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"
#include "WindowColoringRecord.h"

namespace {

// The window's containers, handed out through a call of the application that
// can raise like any host call.
class RaisingContainerAccess : public VEKIGraphContainerAccess {
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override {
    // Stands before the first Append, so a raise here leaves the caller's list as it was passed
    // in.
    VEKHostCall call(VEKHostRaise::NullHandle);
    // The cast relies on SetUp registering this extension for VEKFrmWindow and no other class.
    const auto* window = static_cast<const VEKFrmWindow*>(GetImpl(0));
    for (int i = 1; i <= VEKHostTesting::NavigContainers(window).Size(); ++i)
      containers.Append(VEKHostTesting::NavigContainers(window)[i]);
    return S_OK;
  }
};

using Adapter_var = VEKTypedVar<VEKIPLMCompassTreeUpdate>;
constexpr int kObjects = 3;
// The calls a coloured node receives, in order. The name spells the values Set gives object 0 with
// three digits each: 255, 165, 0 and transparency 0 become 255_165_000_000. The node's own icon
// moves to the secondary pixmap.
const std::vector<std::string> kOrange = {"ResetNodePixmaps", "SetNodePixmap(I_Color_255_165_000_000)",
                                          "SetNodeSecondaryPixmap(I_Part,0,0,1)"};
const std::vector<std::string> kDefault = {"ResetNodePixmaps", "SetNodePixmap(I_Part)"};

// From the module's load state: a window with one container and three
// objects (the last does not answer VEKIRedrawEvent), each with a node. At
// the end the window is unregistered and every component and module block
// made since is given back.
class Scene {
public:
  // The frame and the module state are reset before the baselines are read, so blocks kept from an
  // earlier scenario are not counted against this one.
  Scene() {
    VEKHostTesting::ResetFrame();
    VEKCompassTreeTesting::ResetModuleState();
    live_ = VEKHostTesting::LiveComponents();
    blocks_ = VEKModuleMemory::g_i64LiveBlocks;
    window = Hold(new VEKFrmWindow("w"));
    auto* container = Hold(new VEKNavigContainer("c"));
    VEKHostTesting::AddNavigContainer(window, container);
    for (int i = 0; i < kObjects; ++i) {
      objects[i] = Hold(new VEKPLMComponent("o", nullptr, i != 2));
      nodes[i] = Hold(new VEKGraphNode(container, objects[i], "I_Part"));
    }
  }
  ~Scene() {
    while (g_pCompassInTreeManager && g_iRegisteredWindowCount > 0) VEKCompassInTreeEnabler::UnregisterWindow(window);
    // Unregistering the last window must empty both the registry and the palette, whichever point
    // the walked call had reached.
    EXPECT_EQ(g_WindowRegistry.Size(), 0);
    EXPECT_EQ(ColorPalette.Size(), 0);
    // Compared while held_ still has its objects: the module's blocks must go with the
    // registration and not depend on the window or its nodes being destroyed.
    EXPECT_EQ(VEKModuleMemory::g_i64LiveBlocks, blocks_) << "a module allocation was not given back";
    held_.clear();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_) << "a reference was not given back";
    // Comes after all the checks, so that the reset cannot hide something the unregistration left
    // behind.
    VEKCompassTreeTesting::ResetModuleState();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Asks the window for the interface that SetUp registered. Tests that walk an adapter call get
  // the adapter before Call, so this lookup is not among the host calls walked.
  Adapter_var Adapter() const { return Adapter_var(window); }
  // Builds five parallel lists, one entry per object. Blue is the index, so the objects get three
  // different colours: (255,165,0), (255,165,1) and (255,165,2). When the setting raises, the
  // exception passes the check on the result and unwinds the lists.
  void Set(const Adapter_var& adapter) const {
    VEKListPtrVEKBaseUnknown list;
    VEKRawCollint red, green, blue, transparency;
    for (int i = 0; i < kObjects; ++i) {
      list.Append(objects[i]);
      red.Append(255);
      green.Append(165);
      blue.Append(i);
      transparency.Append(0);
    }
    EXPECT_EQ(adapter->SetTreeRGBTForQuadrant(&list, red, green, blue, transparency), 0);
  }
  std::vector<std::string> Display(int i) const {
    // The node's log is cleared first, so the result holds the calls of this one display and can
    // be compared whole with kOrange or kDefault.
    VEKHostTesting::Calls(nodes[i]).clear();
    VEKCompassInTreeEnabler::NodeIconDisplay(objects[i], nodes[i], "I_Part");
    return VEKHostTesting::Calls(nodes[i]);
  }

  VEKFrmWindow* window;
  VEKPLMComponent* objects[kObjects];
  VEKGraphNode* nodes[kObjects];

private:
  template <class T>
  T* Hold(T* object) {
    // held_ owns the object from here on; the raw pointer returned stays valid until the
    // destructor clears held_.
    held_.push_back(VEKBaseUnknown_var::Adopt(object));
    return object;
  }
  std::vector<VEKBaseUnknown_var> held_;
  long live_ = 0;
  std::int64_t blocks_ = 0;
};

WindowColoringRecord* OnlyRecord() {
  // A null result stands for no record as well as for more than one, so callers assert on it
  // before use. The registry's list counts from 1.
  return g_WindowRegistry.Size() == 1 ? static_cast<WindowColoringRecord*>(g_WindowRegistry[1]) : nullptr;
}

// Plain, or coloured with the three objects: the count and the flag with it.
// Every cached name is a whole entry.
void ExpectPlainOrColoured(const WindowColoringRecord& record) {
  // There is no third state: a record with some colours but no index, or active with two of three
  // objects, fails one of the checks below. Callers use this after a raise at any k.
  if (record.isActive) {
    ASSERT_NE(record.objectIndex, nullptr);
    // The third object is expected in the index as well, although it does not answer
    // VEKIRedrawEvent.
    EXPECT_EQ(record.objectIndex->Size(), kObjects);
    EXPECT_EQ(record.red.Size(), kObjects);
    EXPECT_EQ(record.containers.Size(), 1);
    EXPECT_EQ(g_iActivationCount, 1);
  } else {
    EXPECT_EQ(record.objectIndex, nullptr);
    // Sizes cannot be negative, so a sum of 0 means that each of the four lists is empty.
    EXPECT_EQ(record.red.Size() + record.green.Size() + record.blue.Size() + record.transparency.Size(), 0);
    EXPECT_EQ(record.iconNameCache.Size(), 0);
    EXPECT_EQ(g_iActivationCount, 0);
    EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  }
  for (int i = 1; i <= record.iconNameCache.Size(); ++i) {
    const auto* entry = static_cast<const ColorIconEntry*>(record.iconNameCache[i]);
    ASSERT_NE(entry, nullptr);
    // rfind with position 0 can match at the start of the text alone, which makes this a prefix
    // test; an entry whose name was not filled in gives npos and fails.
    EXPECT_EQ(entry->iconName.Str().rfind("I_Color_", 0), 0u);
  }
}

class TreeRaiseWalk : public ::testing::Test {
protected:
  void SetUp() override {
    // The dictionary outlives a single test, so TearDown takes both extensions out again.
    VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess,
                                [] { return new RaisingContainerAccess; });
    VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate,
                                [] { return new VEKAuthoringCompassTreeUpdateAdapter; });
    VEKHostTesting::RegisterPixmapName("I_Part");
  }
  void TearDown() override {
    VEKDictionary::RemoveExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess);
    VEKDictionary::RemoveExtension("VEKFrmWindow", IID_VEKIPLMCompassTreeUpdate);
  }
};

TEST_F(TreeRaiseWalk, RegisterWindowIsCountedOnlyWithItsRecord) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first registration" : "a second window");
    WalkRaises([first](RaisePoint& point) {
      Scene scene;
      // This window is not in the scene's held_, so the test itself has to unregister and release
      // it before the scene's destructor counts components.
      VEKFrmWindow* other = new VEKFrmWindow("other");
      if (!first) VEKCompassInTreeEnabler::RegisterWindow(other);
      // 0 for the first registration, 1 with the other window already registered.
      const int before = g_WindowRegistry.Size();
      if (point.Call([&] { VEKCompassInTreeEnabler::RegisterWindow(scene.window); })) {
        EXPECT_EQ(g_WindowRegistry.Size(), before);
        EXPECT_EQ(g_iRegisteredWindowCount, before);
        // The manager exists after a raise just when the other window had been registered: a
        // failed first registration must not leave one behind.
        EXPECT_EQ(g_pCompassInTreeManager != nullptr, !first);
        VEKCompassInTreeEnabler::RegisterWindow(scene.window);
      }
      // Both paths meet here: the window was registered either in Call or by the repeat after the
      // raise, so exactly one record was added.
      EXPECT_EQ(g_WindowRegistry.Size(), before + 1);
      EXPECT_EQ(g_iRegisteredWindowCount, before + 1);
      // The scene's destructor unregisters its own window alone, so the other one has to go here
      // for the registry to end empty.
      if (!first) VEKCompassInTreeEnabler::UnregisterWindow(other);
      other->Release();
    });
  }
}

TEST_F(TreeRaiseWalk, SetTreeRGBTForQuadrantLeavesTheRecordAsItWasOrColoured) {
  const long calls = WalkRaises([](RaisePoint& point) {
    Scene scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene.window);
    const Adapter_var adapter = scene.Adapter();
    const bool raised = point.Call([&] { scene.Set(adapter); });
    WindowColoringRecord* record = OnlyRecord();
    ASSERT_NE(record, nullptr);
    ExpectPlainOrColoured(*record);
    if (raised) {
      // The palette is filled as a whole or not at all; a raise in the middle of its 54 names must
      // not leave a shorter one for the next setting to use.
      EXPECT_TRUE(ColorPalette.Size() == 0 || ColorPalette.Size() == 54);
      scene.Set(adapter);  // the next setting works
      EXPECT_TRUE(record->isActive);
      EXPECT_EQ(g_bIsOneQuadrantActivated, 1);
    }
    // Checked on both paths, so a run without a raise must really have coloured the record and not
    // just left it plain.
    EXPECT_EQ(scene.Display(0), kOrange);
  });
  // Each scenario starts with an empty palette, so each run fills it anew and the walk passes
  // through every one of those steps. A failed walk gives -1 and fails here as well.
  EXPECT_GT(calls, 54);  // at least the palette's names
}

TEST_F(TreeRaiseWalk, ResetTreeRGBTForQuadrantLeavesTheRecordPlain) {
  WalkRaises([](RaisePoint& point) {
    Scene scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene.window);
    const Adapter_var adapter = scene.Adapter();
    scene.Set(adapter);
    // Displays a node first, so the reset also has to clear what a display leaves in the icon name
    // cache.
    scene.Display(0);
    point.Call([&] { adapter->ResetTreeRGBTForQuadrant(); });
    WindowColoringRecord* record = OnlyRecord();
    ASSERT_NE(record, nullptr);
    // Stricter than for the setting: the record must be plain even when the reset raised, so a
    // raise may not stop the clearing.
    EXPECT_FALSE(record->isActive);
    ExpectPlainOrColoured(*record);
    EXPECT_EQ(scene.Display(0), kDefault);
    scene.Set(adapter);  // colouring again works
    EXPECT_EQ(scene.Display(0), kOrange);
  });
}

TEST_F(TreeRaiseWalk, NodeIconDisplayLeavesTheColouringAndCachesWholeEntries) {
  for (bool single : {true, false}) {
    SCOPED_TRACE(single ? "NodeIconDisplay" : "NodeIconDisplay2");
    WalkRaises([single](RaisePoint& point) {
      Scene scene;
      VEKCompassInTreeEnabler::RegisterWindow(scene.window);
      scene.Set(scene.Adapter());
      point.Call([&] {
        if (single) {
          VEKCompassInTreeEnabler::NodeIconDisplay(scene.objects[0], scene.nodes[0], "I_Part");
        } else {
          // The list is made inside Call, so a raise while it is being built is walked too, and
          // unwinding has to give its reference back.
          VEKListValVEKBaseUnknown_var candidates;
          candidates.Append(VEKBaseUnknown_var(scene.objects[0]));
          VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, scene.nodes[0], "I_Part");
        }
      });
      WindowColoringRecord* record = OnlyRecord();
      ASSERT_NE(record, nullptr);
      EXPECT_TRUE(record->isActive);
      // One object was displayed, so at most one name is cached; a raise before the entry was
      // complete must leave none.
      EXPECT_LE(record->iconNameCache.Size(), 1);
      ExpectPlainOrColoured(*record);
      // The same display without a raise must give the full colouring, whether it finds a cached
      // name or has to make it.
      EXPECT_EQ(scene.Display(0), kOrange);
    });
  }
}

TEST_F(TreeRaiseWalk, UnregisterWindowMakesNoHostCallThatCanRaise) {
  const long calls = WalkRaises([](RaisePoint& point) {
    Scene scene;
    VEKCompassInTreeEnabler::RegisterWindow(scene.window);
    // The window is coloured and one node displayed before the walk, so unregistering has colours,
    // an index and possibly a cached name to give back.
    scene.Set(scene.Adapter());
    scene.Display(0);
    point.Call([&] { VEKCompassInTreeEnabler::UnregisterWindow(scene.window); });
    EXPECT_EQ(g_WindowRegistry.Size(), 0);
    // The last window takes the manager with it, and the scene's destructor then has nothing left
    // to unregister.
    EXPECT_EQ(g_pCompassInTreeManager, nullptr);
  });
  EXPECT_EQ(calls, 0);
}

}  // namespace
