// The lock cache's entry points and notification handlers with each of
// their allocations failing in turn: the documented result, a cache that
// never answers a status it was told to replace or forget, and every
// reference given back once the host has exited.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "FaultPoint.h"
#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "LockCacheTesting.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKPLMLockCacheServices.h"
#include "VEKPLMServices.h"

namespace {

using Services = VEKPLMLockCacheServices;

// The host delivers what reaches the service's handlers.
void DeliverLockUnlock(VEKNotification* notification) { VEKNavEventManager::Instance()->Publish(notification); }
void DeliverRefresh(VEKNotification* notification) {
  VEKHostTesting::DispatchCallbacks(VEKSession::GetPtrSession(), VEKHostTesting::RefreshEventName(), notification);
}

// What a read answers: "held" false for no answer.
struct Reading {
  bool held;
  std::string status, user;
  bool operator==(const Reading&) const = default;
};
void PrintTo(const Reading& r, std::ostream* os) {
  *os << (r.held ? "{\"" + r.status + "\", \"" + r.user + "\"}" : std::string("not held"));
}
const Reading kNotHeld{false, "", ""};
Reading LockedBy(const char* user) { return {true, "true", user}; }
const Reading kNotLocked{true, "false", ""};

Reading Read(VEKBaseUnknown* object) {
  VEKUnicodeString user, status;
  if (Services::getCacheValue(object, user, status) != 0) return kNotHeld;
  return {true, status.Str(), user.Str()};
}

// Which of the three components a failing module allocation leaves
// unrecorded, when each takes perComponent allocations in turn after `before`
// others; -1 for none.
int Unrecorded(const FaultPoint& fault, int perComponent, int before = 0) {
  if (fault.heap() != Heap::Module || fault.failing() <= before) return -1;
  return static_cast<int>((fault.failing() - before - 1) / perComponent);
}

// A session, a layout, two PLM components with identities and one without.
class Scene {
public:
  Scene() {
    VEKHostTesting::ResetFrame();
    ResetLockCacheForTesting();
    live = VEKHostTesting::LiveComponents();
    VEKHostTesting::OpenSession();
    layout = new VEKFrmLayout;
    VEKHostTesting::SetCurrentLayout(layout);  // the host's reference keeps it
    layout->Release();
    for (int i = 0; i < 3; ++i) {
      const char* ids[] = {"A", "B", nullptr};
      VEKPLMIdentificator* identity = ids[i] ? new VEKPLMIdentificator(ids[i]) : nullptr;
      components[i] = new VEKPLMComponent("c", identity, true);
      held_.push_back(VEKBaseUnknown_var::Adopt(components[i]));
      if (identity) identity->Release();
    }
  }
  // The host exits, the cache is put back, and every reference is back.
  ~Scene() {
    VEKHostTesting::ExitHost();
    EXPECT_EQ(g_pLockCacheTable, nullptr);
    EXPECT_EQ(g_pLockCacheServices, nullptr);
    ResetLockCacheForTesting();
    held_.clear();
    VEKHostTesting::ResetFrame();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live) << "a reference was not given back";
  }
  VEKListPtrVEKIPLMComponent List() const {
    VEKListPtrVEKIPLMComponent list;
    for (VEKPLMComponent* c : components) list.Append(c);
    return list;
  }
  static VEKListValVEKUnicodeString Texts(const char* text) {
    VEKListValVEKUnicodeString list;
    for (int i = 0; i < 3; ++i) list.Append(VEKUnicodeString(text));
    return list;
  }
  // The cache switched on, every component locked by "old".
  void LockAllByOld() {
    Read(nullptr);
    ASSERT_EQ(Services::setValues(List(), Texts("old"), Texts("true")), 0);
  }
  int Records() const { return g_pLockCacheTable ? g_pLockCacheTable->hashTable.Size() : -1; }
  using Readings3 = std::array<Reading, 3>;
  Readings3 Readings() const { return {Read(components[0]), Read(components[1]), Read(components[2])}; }
  // Every component reads `all`, except `unknown` (an index, -1 for none), which is not held.
  static Readings3 AllBut(const Reading& all, int unknown) {
    Readings3 readings{all, all, all};
    if (unknown >= 0) readings[static_cast<std::size_t>(unknown)] = kNotHeld;
    return readings;
  }

  VEKPLMComponent* components[3];
  VEKFrmLayout* layout = nullptr;
  long live = 0;

private:
  std::vector<VEKBaseUnknown_var> held_;
};

TEST(LockCacheFaultWalk, FirstReadSwitchesTheCacheOnAndMakesTheServiceLaterIfItMust) {
  WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    fault.Arm();
    EXPECT_EQ(Read(scene.components[0]), kNotHeld);
    fault.Disarm();
    EXPECT_EQ(Services::isLockCacheActive(), 1);
    Read(nullptr);  // makes the service if the first read could not
    ASSERT_NE(g_pLockCacheServices, nullptr);
    EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);
    // The service's subscriptions are made whatever failed: a lock still arrives.
    VEKListPtrVEKIPLMComponent one;
    one.Append(scene.components[0]);
    auto* notification = new VEKDRUNavLockUnlockNotification(one, 1, "U");
    VEKNavEventManager::Instance()->Publish(notification);
    notification->Release();
    EXPECT_EQ(Read(scene.components[0]), LockedBy("U"));
  });
}

TEST(LockCacheFaultWalk, AWriteThatCannotRecordForgetsWhatItReplaces) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    scene.LockAllByOld();
    fault.Arm();
    EXPECT_EQ(Services::setValues(scene.List(), Scene::Texts("new"), Scene::Texts("true")), 0);
    fault.Disarm();
    // The component whose record or user text could not be made is left
    // unknown: never "not locked", never the status that was replaced.
    EXPECT_EQ(scene.Readings(), Scene::AllBut(LockedBy("new"), Unrecorded(fault, 2)));
  });
  EXPECT_EQ(counts.first, 6);  // a record and its user text for each component
  EXPECT_EQ(counts.second, 0);
}

TEST(LockCacheFaultWalk, AResetNeedsNoMemory) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    scene.LockAllByOld();
    fault.Arm();
    EXPECT_EQ(Services::setOrResetValues(scene.List(), Scene::Texts(""), Scene::Texts(""), 0), 0);
    fault.Disarm();
    EXPECT_EQ(scene.Records(), 0);
    for (VEKPLMComponent* c : scene.components) EXPECT_EQ(Read(c), kNotHeld);
  });
  EXPECT_EQ(counts.first, 0);
  EXPECT_EQ(counts.second, 0);
}

TEST(LockCacheFaultWalk, TheFirstWriteMakesTheTableOrFailsAsAWhole) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    Read(nullptr);
    fault.Arm();
    long result = Services::setValues(scene.List(), Scene::Texts("U"), Scene::Texts("true"));
    fault.Disarm();
    const bool noTable = fault.heap() == Heap::Module && fault.failing() == 1;
    if (noTable) {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(g_pLockCacheTable, nullptr);
      EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);  // the read's, registered once
      EXPECT_EQ(scene.Readings(), Scene::AllBut(kNotHeld, -1));
      // A later write tries again.
      EXPECT_EQ(Services::setValues(scene.List(), Scene::Texts("U"), Scene::Texts("true")), 0);
      EXPECT_EQ(scene.Records(), 3);
      EXPECT_EQ(scene.Readings(), Scene::AllBut(LockedBy("U"), -1));
    } else {
      EXPECT_EQ(result, 0);
      const int unrecorded = Unrecorded(fault, 2, 1);
      EXPECT_EQ(scene.Records(), unrecorded < 0 ? 3 : 2);
      EXPECT_EQ(scene.Readings(), Scene::AllBut(LockedBy("U"), unrecorded));
    }
  });
  EXPECT_EQ(counts.first, 1 + 6);  // the table, then the records and user texts
  EXPECT_EQ(counts.second, 0);
}

TEST(LockCacheFaultWalk, LockAndUnlockNotificationsRecordWhatTheyCan) {
  for (int operation : {1, 0}) {
    SCOPED_TRACE(operation ? "lock" : "unlock");
    auto counts = WalkAllocations([operation](FaultPoint& fault) {
      Scene scene;
      scene.LockAllByOld();
      auto* notification = new VEKDRUNavLockUnlockNotification(scene.List(), operation, "U");
      fault.Arm();
      DeliverLockUnlock(notification);
      fault.Disarm();
      notification->Release();
      // A lock takes a record and a user text per component, an unlock a
      // record; what could not be made leaves its component unknown.
      const Reading done = operation ? LockedBy("U") : kNotLocked;
      EXPECT_EQ(scene.Readings(), Scene::AllBut(done, Unrecorded(fault, operation ? 2 : 1)));
    });
    EXPECT_EQ(counts.first, operation ? 6 : 3);
    EXPECT_EQ(counts.second, 0);
  }
}

TEST(LockCacheFaultWalk, ARefreshForgetsItsComponentsWhateverFails) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    scene.LockAllByOld();
    VEKListValVEKBaseUnknown_var objects;
    objects.Append(VEKBaseUnknown_var(scene.components[0]));
    objects.Append(VEKBaseUnknown_var(scene.components[2]));
    auto* notification = new VEKNotifWithObjects(objects);
    fault.Arm();
    DeliverRefresh(notification);
    fault.Disarm();
    notification->Release();
    EXPECT_EQ(Read(scene.components[0]), kNotHeld);
    EXPECT_EQ(Read(scene.components[1]), LockedBy("old"));
    EXPECT_EQ(Read(scene.components[2]), kNotHeld);
  });
  EXPECT_EQ(counts.first, 0);
}

TEST(LockCacheFaultWalk, APurgeWithoutItsSpaceRemovesNothingAndEndsItsSubscription) {
  auto counts = WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    scene.LockAllByOld();
    VEKHostTesting::SetResolvable(scene.components[1], false);
    auto* window = new VEKFrmWindow("w");
    VEKHostTesting::OpenWindow(scene.layout, window);  // arms the purge for the transaction's end
    window->Release();
    VEKApplication* application = VEKApplication::MainApplication();
    ASSERT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 1);
    fault.Arm();
    VEKHostTesting::EndTransaction(application);
    fault.Disarm();
    EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 0);
    // The space is the one allocation: without it nothing is purged; with it
    // the unresolvable component and the one without an identificator go.
    const bool noSpace = fault.heap() == Heap::Component && fault.failing() == 1;
    EXPECT_EQ(scene.Records(), noSpace ? 3 : 1);
    const Reading old = LockedBy("old");
    EXPECT_EQ(scene.Readings(), noSpace ? Scene::AllBut(old, -1) : (Scene::Readings3{old, kNotHeld, kNotHeld}));
  });
  EXPECT_EQ(counts.first, 0);
  EXPECT_EQ(counts.second, 1);
}

}  // namespace
