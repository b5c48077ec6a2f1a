// The lock cache's entry points and notification handlers with each of
// their allocations failing in turn: the documented result, a cache that
// never answers a status it was told to replace or forget, and every
// reference given back once the host has exited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultPoint.h"
#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKPLMLockCacheServices.h"
#include "VEKPLMServices.h"

// The handlers are private: the host calls them through its callbacks.
struct VEKPLMLockCacheServicesTestAccess {
  static void LockUnlock(VEKNotification* notification) {
    g_pLockCacheServices->OnLockUnlockCB(nullptr, nullptr, notification, nullptr, 0);
  }
  static void Refresh(VEKNotification* notification) {
    g_pLockCacheServices->OnRefreshCB(nullptr, nullptr, notification, nullptr, 0);
  }
  static void TransactionEnd() { g_pLockCacheServices->onTransactionEnd(); }
};

namespace {

using Access = VEKPLMLockCacheServicesTestAccess;
using Services = VEKPLMLockCacheServices;

// What a read answers: "held" false for no answer.
struct Reading {
  bool held;
  std::string status, user;
  bool operator==(const Reading&) const = default;
};
const Reading kNotHeld{false, "", ""};
Reading LockedBy(const char* user) { return {true, "true", user}; }
const Reading kNotLocked{true, "false", ""};

Reading Read(VEKBaseUnknown* object) {
  VEKUnicodeString user, status;
  if (Services::getCacheValue(object, user, status) != 0) return kNotHeld;
  return {true, status.Str(), user.Str()};
}

// A session, a layout, two PLM components with identities and one without.
class Scene {
public:
  Scene() {
    VEKHostTesting::ResetFrame();
    ResetLockCacheForTesting();
    live = VEKHostTesting::LiveComponents();
    VEKSession::Open();
    auto* layout = new VEKFrmLayout;
    VEKFrmLayout::SetCurrentLayout(layout);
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

  VEKPLMComponent* components[3];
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
    for (VEKPLMComponent* c : scene.components) {
      Reading r = Read(c);
      // The new status, or (the record or its user text not made) no answer
      // or "not locked"; never the status that was replaced.
      EXPECT_TRUE(r == LockedBy("new") || r == kNotHeld || r == kNotLocked) << r.status << " " << r.user;
    }
  });
  EXPECT_EQ(counts.first, 6);  // a record and its user text for each component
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
    if (result != 0) {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(g_pLockCacheTable, nullptr);  // a later write tries again
      EXPECT_EQ(Services::setValues(scene.List(), Scene::Texts("U"), Scene::Texts("true")), 0);
    }
    EXPECT_GE(scene.Records(), 0);
  });
  EXPECT_EQ(counts.first, 1 + 6);  // the table, then the records and user texts
}

TEST(LockCacheFaultWalk, LockAndUnlockNotificationsRecordWhatTheyCan) {
  for (int operation : {1, 0}) {
    SCOPED_TRACE(operation ? "lock" : "unlock");
    WalkAllocations([operation](FaultPoint& fault) {
      Scene scene;
      scene.LockAllByOld();
      auto* notification = new VEKDRUNavLockUnlockNotification(scene.List(), operation, "U");
      fault.Arm();
      Access::LockUnlock(notification);
      fault.Disarm();
      notification->Release();
      const Reading done = operation ? LockedBy("U") : kNotLocked;
      for (VEKPLMComponent* c : scene.components) {
        Reading r = Read(c);
        EXPECT_TRUE(r == done || r == kNotHeld || r == kNotLocked) << r.status << " " << r.user;
      }
    });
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
    Access::Refresh(notification);
    fault.Disarm();
    notification->Release();
    EXPECT_EQ(Read(scene.components[0]), kNotHeld);
    EXPECT_EQ(Read(scene.components[1]), LockedBy("old"));
    EXPECT_EQ(Read(scene.components[2]), kNotHeld);
  });
  EXPECT_EQ(counts.first, 0);
}

TEST(LockCacheFaultWalk, APurgeWithoutItsSpaceRemovesNothingAndEndsItsSubscription) {
  WalkAllocations([](FaultPoint& fault) {
    Scene scene;
    scene.LockAllByOld();
    scene.components[1]->SetResolvable(false);
    VEKApplication::MainApplication()->Subscribe(1, g_pLockCacheServices, nullptr,
                                                 [](VEKCommand*, int, VEKCommand*) {});
    fault.Arm();
    Access::TransactionEnd();
    fault.Disarm();
    EXPECT_EQ(VEKApplication::MainApplication()->SubscriptionCount(1), 0);
    EXPECT_EQ(Read(scene.components[0]), LockedBy("old"));
    // Purged: the unresolvable one and the one without an identificator; or
    // nothing when the space could not be had.
    const bool purged = scene.Records() == 1;
    EXPECT_TRUE(purged || scene.Records() == 3);
    EXPECT_EQ(Read(scene.components[1]), purged ? kNotHeld : LockedBy("old"));
  });
}

}  // namespace
