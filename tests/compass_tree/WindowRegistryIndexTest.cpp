// The registry's index against the walks it stands in for: over random runs
// of registrations, unregistrations, colourings that replace a window's
// containers, resets, windows closed while registered, null windows, null
// elements and null registry slots, every lookup by window and by container
// gives the walk's answer, and the index keeps answering (it is not lost).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "CompassTreeFixture.h"
#include "WindowRegistryIndex.h"

namespace {

// The containers each window hands out, as the test sets them (null elements
// included).
std::map<const void*, std::vector<VEKBaseUnknown*>>& HandedOut() {
  static std::map<const void*, std::vector<VEKBaseUnknown*>> lists;
  return lists;
}

}  // namespace

class ScriptedContainerAccess : public VEKIGraphContainerAccess {
  VEK_DECLARE_METACLASS(ScriptedContainerAccess)
public:
  HRESULT GetContainers(VEKListValVEKBaseUnknown_var& containers) override {
    for (VEKBaseUnknown* element : HandedOut()[GetImpl(0)]) containers.Append(VEKBaseUnknown_var(element));
    return S_OK;
  }
};
VEK_DEFINE_CLASS_METACLASS(ScriptedContainerAccess, VEKIGraphContainerAccess, "Tests")

namespace {

class WindowRegistryIndexTest : public CompassTreeTest {
protected:
  void SetUp() override {
    CompassTreeTest::SetUp();
    HandedOut().clear();
    VEKDictionary::AddExtension("VEKFrmWindow", IID_VEKIGraphContainerAccess,
                                [] { return new ScriptedContainerAccess; });
    for (int i = 0; i < 5; ++i) pool_.push_back(Make<VEKNavigContainer>("n"));
    pool_.push_back(MakeComponent("not a container"));
    pool_.push_back(nullptr);
    part_ = MakeComponent("coloured");
    for (int i = 0; i < 4; ++i) windows_.push_back(NewWindow());
  }
  void TearDown() override {
    windows_.clear();  // the records keep only their addresses
    HandedOut().clear();
    CompassTreeTest::TearDown();
  }

  VEKBaseUnknown_var NewWindow() {
    auto* window = new VEKFrmWindow("W");
    return VEKBaseUnknown_var::Adopt(window);
  }
  VEKFrmWindow* Window(std::size_t i) const { return static_cast<VEKFrmWindow*>(windows_[i].GetPointer()); }

  // Every address a record may hold, every container: the index's answer is
  // the walk's, and the index is in step with the registry.
  void ExpectIndexAnswersAsTheWalk(const char* after, int step) {
    ASSERT_TRUE(g_WindowRegistryIndex.Follows()) << "the index was lost after " << after << ", step " << step;
    const unsigned char flag = g_bIsOneQuadrantActivated;
    VEKCompassInTreeManager manager;
    g_bIsOneQuadrantActivated = flag;
    std::vector<const void*> addresses(seen_.begin(), seen_.end());
    addresses.push_back(nullptr);
    for (const void* window : addresses)
      ASSERT_EQ(manager.FindRecordByWindow(window), WalkRegistryForWindow(window))
          << "window lookup after " << after << ", step " << step;
    for (VEKBaseUnknown* container : pool_) {
      VEKINavigContainer_var handle(container);
      ASSERT_EQ(manager.FindRecordByContainer(handle), WalkRegistryForContainer(handle))
          << "container lookup after " << after << ", step " << step;
    }
    // Under each key, every place that holds it and nothing else, in
    // registry order: a place kept for what a record no longer holds would
    // be hidden by the handle comparison only as long as the slot is reused.
    for (const void* window : addresses)
      ASSERT_EQ(Places(g_WindowRegistryIndex.FirstOfWindow(window)), WalkedPlaces(window, nullptr))
          << "places of a window after " << after << ", step " << step;
    for (VEKBaseUnknown* container : pool_) {
      if (!container) continue;
      const void* identity = container->GetImpl(0);
      ASSERT_EQ(Places(g_WindowRegistryIndex.FirstOfContainer(identity)), WalkedPlaces(nullptr, identity))
          << "places of a container after " << after << ", step " << step;
    }
  }
  using PlaceList = std::vector<std::pair<int, int>>;  // (record position, slot)
  static PlaceList Places(const RegistryPlace* place) {
    PlaceList found;
    for (; place; place = place->next) found.emplace_back(place->record->registry.position, place->slot);
    return found;
  }
  static PlaceList WalkedPlaces(const void* window, const void* identity) {
    PlaceList found;
    for (int i = 1; i <= g_WindowRegistry.Size(); ++i) {
      const WindowColoringRecord* record = Record(i);
      if (!record) continue;
      if (!identity && record->window == window) found.emplace_back(i, 0);
      for (int j = 1; identity && j <= record->containers.Size(); ++j) {
        VEKBaseUnknown* element = record->containers[j].GetPointer();
        if (element && element->GetImpl(0) == identity) found.emplace_back(i, j);
      }
    }
    return found;
  }

  void Run(std::uint32_t seed, int steps) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    for (int step = 0; step < steps; ++step) {
      const std::size_t w = pick(windows_.size());
      VEKFrmWindow* window = Window(w);
      seen_.insert(window);
      const char* what = "";
      switch (pick(10)) {
        case 0:
        case 1:
          what = "register";
          VEKCompassInTreeEnabler::RegisterWindow(window);
          break;
        case 2:
          what = "unregister";
          VEKCompassInTreeEnabler::UnregisterWindow(window);
          break;
        case 3:
        case 4:
        case 5: {
          what = "colouring that replaces the containers";
          std::vector<VEKBaseUnknown*>& list = HandedOut()[window];
          list.clear();
          for (std::size_t n = pick(4); n > 0; --n) list.push_back(pool_[pick(pool_.size())]);
          SetColors(window, {part_}, {{1, 2, 3}});
          break;
        }
        case 6:
          what = "reset";
          ResetColors(window);
          break;
        case 7:
          // Closed while registered: its records stay, and a new window may
          // get the same address.
          what = "window closed";
          HandedOut().erase(window);
          windows_[w] = NewWindow();
          break;
        case 8:
          what = "null window";
          if (pick(2)) {
            VEKCompassInTreeEnabler::RegisterWindow(nullptr);
          } else {
            VEKCompassInTreeEnabler::UnregisterWindow(nullptr);
          }
          break;
        default:
          // A null slot in the registry: the index is out of step until the
          // next change of the registry, which builds it again.
          what = "null slot and a registration";
          g_WindowRegistry.Append(nullptr);
          VEKCompassInTreeEnabler::RegisterWindow(window);
          break;
      }
      ExpectIndexAnswersAsTheWalk(what, step);
      if (HasFatalFailure()) return;
    }
  }

  std::vector<VEKBaseUnknown*> pool_;
  std::vector<VEKBaseUnknown_var> windows_;
  std::set<const void*> seen_;
  VEKPLMComponent* part_ = nullptr;
};

TEST_F(WindowRegistryIndexTest, AnswersAsTheWalkOverRandomRuns) {
  for (std::uint32_t seed = 1; seed <= 40 && !HasFatalFailure(); ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Run(seed, 200);
    VEKCompassTreeTesting::ResetModuleState();
  }
}

// Memory for the index's tables runs out at each allocation in turn: the
// lookups walk in the meantime, and the next change builds the index again.
TEST_F(WindowRegistryIndexTest, LostForWantOfMemoryTheLookupsWalkAndTheNextChangeRebuildsIt) {
  bool lost = false;
  for (long fail = 1; fail <= 8; ++fail) {
    SCOPED_TRACE(testing::Message() << "allocation " << fail << " fails");
    VEKCompassTreeTesting::ResetModuleState();
    HandedOut()[Window(0)] = {pool_[0], pool_[1]};
    HandedOut()[Window(1)] = {pool_[1], pool_[2]};
    seen_ = {Window(0), Window(1), Window(2)};
    VEKModuleMemory::FailAllocation(fail);
    for (std::size_t i = 0; i < 20; ++i) {
      VEKCompassInTreeEnabler::RegisterWindow(Window(i % 2));
      lost = lost || !g_WindowRegistryIndex.Follows();
    }
    SetColors(Window(1), {part_}, {{1, 2, 3}});
    SetColors(Window(0), {part_}, {{1, 2, 3}});
    VEKModuleMemory::FailAllocation(0);
    VEKCompassInTreeEnabler::RegisterWindow(Window(2));
    ExpectIndexAnswersAsTheWalk("the registration after the failure", 0);
    EXPECT_EQ(g_pCompassInTreeManager->FindRecordByContainer(VEKINavigContainer_var(pool_[2])),
              WalkRegistryForWindow(Window(1)));
  }
  EXPECT_TRUE(lost) << "no failure reached the index's tables";
}

}  // namespace

namespace {

// The key table alone, with keys chosen by their home slot in a table of 64
// slots: long runs that collide and wrap past the last slot, taken apart in
// several orders. After every removal each remaining key is found, each
// removed one is not, and the table is consistent (every new slot free, every
// key reachable from its home).
TEST(RegistryKeyTableTest, RemovalsFromCollidingAndWrappedRunsKeepEveryKeyFound) {
  // Homes in the 64-slot table: a run of keys at slot 61 wraps past slot 63;
  // keys at 62, 63, 0 and 2 sit inside it; three more make a run at 30.
  const unsigned homes[] = {61, 61, 62, 61, 0, 61, 63, 2, 61, 63, 30, 30, 31, 61};
  RegistryKeyTable probe;
  std::vector<const void*> keys;
  {
    // Fill a table to 64 slots to learn the homes, then choose keys by them.
    std::vector<RegistryPlace> filler(16);
    std::vector<WindowColoringRecord> owners(1);
    for (std::size_t i = 0; i < filler.size(); ++i) {
      filler[i].key = reinterpret_cast<const void*>(std::uintptr_t{0x10} * (i + 1));
      filler[i].record = &owners[0];
      ASSERT_TRUE(probe.Link(filler[i]));
    }
    ASSERT_EQ(probe.SlotCount(), 64u);
    std::uintptr_t candidate = 0x100000;
    for (unsigned home : homes) {
      while (probe.Home(reinterpret_cast<const void*>(candidate)) != home) candidate += 8;
      keys.push_back(reinterpret_cast<const void*>(candidate));
      candidate += 8;
    }
    probe.Clear();
  }
  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
      {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
      {3, 0, 8, 4, 12, 6, 13, 1, 2, 9, 11, 5, 7, 10},
      {2, 1, 5, 7, 13, 6, 0, 4, 8, 12, 3, 10, 9, 11},
  };
  for (const std::vector<std::size_t>& order : orders) {
    RegistryKeyTable table;
    std::vector<WindowColoringRecord> owners(keys.size());
    std::vector<RegistryPlace> places(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      owners[i].registry.position = static_cast<int>(i + 1);
      places[i].key = keys[i];
      places[i].record = &owners[i];
      ASSERT_TRUE(table.Link(places[i]));
    }
    ASSERT_EQ(table.SlotCount(), 64u);
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(table.Home(keys[i]), homes[i]);
    std::vector<bool> gone(keys.size(), false);
    for (std::size_t removed : order) {
      table.Unlink(places[removed]);
      gone[removed] = true;
      ASSERT_TRUE(table.Consistent()) << "after removing key " << removed;
      for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(table.First(keys[i]), gone[i] ? nullptr : &places[i])
            << "key " << i << " (home " << homes[i] << ") after removing key " << removed;
    }
  }
}

// Registrations past every growth of the index's tables: a test build fills
// new storage with a pattern that reads as taken, so a slot left unset shows.
TEST_F(WindowRegistryIndexTest, EveryGrowthOfTheTablesStartsFromFreeSlots) {
  std::vector<VEKBaseUnknown_var> windows;
  for (int i = 0; i < 70; ++i) {
    windows.push_back(NewWindow());
    VEKCompassInTreeEnabler::RegisterWindow(static_cast<VEKFrmWindow*>(windows.back().GetPointer()));
    ASSERT_TRUE(g_WindowRegistryIndex.Follows());
    ASSERT_TRUE(g_WindowRegistryIndex.Consistent()) << "after registration " << i;
  }
  VEKCompassTreeTesting::ResetModuleState();
}

}  // namespace
