// The lock cache's entry points and the host's notifications into its
// service, with each host call they make raising in turn: the raise passes
// through, the cache never answers what it was told to replace or forget
// unless the call raised before reaching it, the next call works, and every
// reference and module allocation is given back once the host has exited.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "LockCacheTesting.h"
#include "RaiseWalk.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKModuleMemory.h"
#include "VEKPLMLockCacheServices.h"
#include "VEKPLMServices.h"

namespace {

using Services = VEKPLMLockCacheServices;

// What a read answers, in one word: "-" for no answer, "unlocked", or the user.
std::string Read(VEKBaseUnknown* object) {
  // Any non-zero result of getCacheValue becomes "-", so a raise that left no record reads the
  // same as a component nothing was written for. A record with status "false" gives "unlocked"
  // whatever its user text.
  VEKUnicodeString user, status;
  if (Services::getCacheValue(object, user, status) != 0) return "-";
  return status.Str() == "true" ? user.Str() : "unlocked";
}

// A session, a layout and two PLM components A and B; at the end the host
// exits and every component and module block made since is given back.
class CacheScene {
public:
  // Both resets come before the two counters are read, so what an earlier scenario left behind
  // does not enter the baseline that the destructor compares with.
  CacheScene() {
    VEKHostTesting::ResetFrame();
    ResetLockCacheForTesting();
    live_ = VEKHostTesting::LiveComponents();
    blocks_ = VEKModuleMemory::g_i64LiveBlocks;
    VEKHostTesting::OpenSession();
    layout = new VEKFrmLayout;
    VEKHostTesting::SetCurrentLayout(layout);
    // Gives back the creation reference; the host's reference to its current layout keeps the
    // object alive, and the raw pointer stays usable as long as it is current.
    layout->Release();
    for (int i = 0; i < 2; ++i) {
      auto* identity = new VEKPLMIdentificator(i == 0 ? "A" : "B");
      components[i] = new VEKPLMComponent("c", identity, true);
      identity->Release();
      // held_ takes over the creation reference, so clearing held_ in the destructor is what gives
      // the component back.
      held_.push_back(VEKBaseUnknown_var::Adopt(components[i]));
    }
  }
  ~CacheScene() {
    // The exit must come first, because the table and the service have to be gone through the
    // host's exit and not through the reset further down.
    VEKHostTesting::ExitHost();
    EXPECT_EQ(g_pLockCacheTable, nullptr);
    EXPECT_EQ(g_pLockCacheServices, nullptr);
    ResetLockCacheForTesting();
    EXPECT_EQ(VEKModuleMemory::g_i64LiveBlocks, blocks_) << "a module allocation was not given back";
    // The scene's own references go before the component count is compared; otherwise A and B
    // themselves would show up as two references not given back.
    held_.clear();
    VEKHostTesting::ResetFrame();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_) << "a reference was not given back";
  }
  // A copy would exit the host a second time and compare with the same baseline while the first
  // scene still holds its components.
  CacheScene(const CacheScene&) = delete;
  CacheScene& operator=(const CacheScene&) = delete;

  // A comes first and B second; the texts passed beside this list are matched to it by position.
  VEKListPtrVEKIPLMComponent List() const {
    VEKListPtrVEKIPLMComponent list;
    for (VEKPLMComponent* c : components) list.Append(c);
    return list;
  }
  static VEKListValVEKUnicodeString Texts(std::initializer_list<const char*> texts) {
    VEKListValVEKUnicodeString list;
    for (const char* t : texts) list.Append(VEKUnicodeString(t));
    return list;
  }
  // A locked by user, B unlocked.
  void Write(const char* user) const {
    // ASSERT_EQ leaves just this function when it fails, so the calling scenario still runs on to
    // its own checks.
    ASSERT_EQ(Services::setValues(List(), Texts({user, ""}), Texts({"true", "false"})), 0);
  }
  // The 1 is the lock operation. The caller owns the returned notification and has to release it
  // after publishing.
  VEKDRUNavLockUnlockNotification* Lock(const char* user) const {
    return new VEKDRUNavLockUnlockNotification(List(), 1, user);
  }
  void OpenWindow() const {
    // The window is held by a handle and not a raw pointer because OpenWindow is also run with a
    // host call raising: unwinding then gives the window back, and the destructor's component
    // count still matches.
    const VEKBaseUnknown_var window = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("w"));
    VEKHostTesting::OpenWindow(layout, static_cast<VEKFrmWindow*>(window.GetPointer()));
  }
  std::string ReadA() const { return Read(components[0]); }
  std::string ReadB() const { return Read(components[1]); }

  VEKFrmLayout* layout;
  VEKPLMComponent* components[2];

private:
  std::vector<VEKBaseUnknown_var> held_;
  long live_ = 0;
  std::int64_t blocks_ = 0;
};

// The records of the table, or -1 without one.
int Records() { return g_pLockCacheTable ? g_pLockCacheTable->hashTable.Size() : -1; }

TEST(LockCacheRaiseWalk, TheFirstReadMakesTheServiceOnlyWithItsExitHandler) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    point.Call([&] { Read(scene.components[0]); });
    // The service and its registrations stand or fall together: one exit handler and four
    // callbacks with a service, none of either without one.
    EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), g_pLockCacheServices ? 1 : 0);
    EXPECT_EQ(VEKHostTesting::CallbackCount(), g_pLockCacheServices ? 4 : 0);
    // This read runs with nothing raising, so it makes the service if the walked one could not.
    // The answer is still "-" because nothing has been written.
    EXPECT_EQ(scene.ReadA(), "-");
    ASSERT_NE(g_pLockCacheServices, nullptr);
    EXPECT_EQ(VEKHostTesting::CallbackCount(g_pLockCacheServices), 4);
    EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);
  });
}

TEST(LockCacheRaiseWalk, AReadOfAHeldComponentChangesNothing) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    // Switches the cache on and makes the service before Call, so that the walk covers the host
    // calls of the read under test and not those of the set-up.
    Read(nullptr);
    scene.Write("U");
    point.Call([&] { Read(scene.components[0]); });
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(scene.ReadA(), "U");
  });
}

TEST(LockCacheRaiseWalk, AResetForgetsTheComponentOrNothing) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    Read(nullptr);
    scene.Write("U");
    // The arguments are built outside Call, so a raise falls in the reset itself.
    const auto list = scene.List();
    const auto texts = CacheScene::Texts({"", ""});
    point.Call([&] { Services::setOrResetValues(list, texts, texts, 0); });
    // Each component is judged by itself, as the raise can come between them: A already "-" while
    // B is still "unlocked" is accepted.
    EXPECT_TRUE(scene.ReadA() == "U" || scene.ReadA() == "-") << scene.ReadA();
    EXPECT_TRUE(scene.ReadB() == "unlocked" || scene.ReadB() == "-") << scene.ReadB();
    // The repeated reset must cope with components that the first one already forgot, and has to
    // empty the table.
    Services::setOrResetValues(list, texts, texts, 0);
    EXPECT_EQ(Records(), 0);
  });
}

TEST(LockCacheRaiseWalk, AWriteAnswersTheOldOrTheNewStatusAndNothingElse) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first write, which makes the table" : "a write over another");
    WalkRaises([first](RaisePoint& point) {
      CacheScene scene;
      Read(nullptr);
      if (!first) scene.Write("old");
      // A was locked by "old", B unlocked; both are now to be locked by "new".
      const std::string before[2] = {first ? "-" : "old", first ? "-" : "unlocked"};
      const auto list = scene.List();
      const auto users = CacheScene::Texts({"new", "new"});
      const auto statuses = CacheScene::Texts({"true", "true"});
      point.Call([&] { Services::setValues(list, users, statuses); });
      if (!g_pLockCacheTable) {
        EXPECT_TRUE(first);
      } else {
        EXPECT_GE(VEKHostTesting::ExitHandlerCount(), 1) << "a table that nothing deletes at exit";
      }
      for (int i = 0; i < 2; ++i) {
        const std::string read = Read(scene.components[i]);
        EXPECT_TRUE(read == "new" || read == "-" || read == before[i]) << "component " << i << ": " << read;
      }
      // Writing over whatever mixture the raise left must end with one record per component: a
      // count of 2 shows that no duplicate was left beside the new ones.
      scene.Write("again");
      EXPECT_EQ(scene.ReadA(), "again");
      EXPECT_EQ(scene.ReadB(), "unlocked");
      EXPECT_EQ(Records(), 2);
    });
  }
}

TEST(LockCacheRaiseWalk, ALockNotificationRecordsItsStatusOrNothing) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    Read(nullptr);
    VEKDRUNavLockUnlockNotification* notification = scene.Lock("U");
    point.Call([&] { VEKNavEventManager::Instance()->Publish(notification); });
    // Reached after a raise too, since Call catches it; the reference is then given back on both
    // paths.
    notification->Release();
    for (const std::string& read : {scene.ReadA(), scene.ReadB()}) EXPECT_TRUE(read == "U" || read == "-") << read;
    // A different user tells the second delivery from the first: "V" cannot be a record left by
    // the walked call.
    notification = scene.Lock("V");
    VEKNavEventManager::Instance()->Publish(notification);
    notification->Release();
    EXPECT_EQ(scene.ReadA(), "V");
    EXPECT_EQ(scene.ReadB(), "V");
  });
}

TEST(LockCacheRaiseWalk, ARefreshForgetsTheNamedComponentOrNothing) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    Read(nullptr);
    scene.Write("U");
    // Names A alone, so B must read "unlocked" even after a raise. The list holds a reference to
    // A, and being declared after the scene it is gone before the scene counts components.
    VEKListValVEKBaseUnknown_var named;
    named.Append(VEKBaseUnknown_var(scene.components[0]));
    point.Call([&] { VEKHostTesting::Refresh(VEKSession::GetPtrSession(), named); });
    EXPECT_TRUE(scene.ReadA() == "U" || scene.ReadA() == "-") << scene.ReadA();
    EXPECT_EQ(scene.ReadB(), "unlocked");
    VEKHostTesting::Refresh(VEKSession::GetPtrSession(), named);
    EXPECT_EQ(scene.ReadA(), "-");
    EXPECT_EQ(Records(), 1);
  });
}

TEST(LockCacheRaiseWalk, AWindowNotificationSubscribesToTheTransactionEndOrNot) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    Read(nullptr);
    scene.Write("U");
    point.Call([&] { scene.OpenWindow(); });
    EXPECT_LE(VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1), 1);
    // Opening again must subscribe if the raise prevented it and must not add a second
    // subscription if it did not: the count is 1 either way.
    scene.OpenWindow();
    EXPECT_EQ(VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1), 1);
  });
}

TEST(LockCacheRaiseWalk, ATransactionEndPurgesWhatNoLongerResolvesOrLeavesIt) {
  WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    Read(nullptr);
    scene.Write("U");
    // B has to stop resolving before the transaction ends, and the window has to be opened first,
    // since that is what arms the purge.
    VEKHostTesting::SetResolvable(scene.components[1], false);
    scene.OpenWindow();
    point.Call([] { VEKHostTesting::EndTransaction(VEKApplication::MainApplication()); });
    EXPECT_EQ(scene.ReadA(), "U");
    EXPECT_TRUE(scene.ReadB() == "unlocked" || scene.ReadB() == "-") << scene.ReadB();
    // The subscription is used up even when the purge raised, which is why a window is opened
    // again below before the next transaction end.
    EXPECT_EQ(VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1), 0);
    scene.OpenWindow();
    VEKHostTesting::EndTransaction(VEKApplication::MainApplication());
    EXPECT_EQ(scene.ReadB(), "-");
    EXPECT_EQ(Records(), 1);
  });
}

TEST(LockCacheRaiseWalk, TheHostsExitMakesNoHostCallThatCanRaise) {
  const long calls = WalkRaises([](RaisePoint& point) {
    CacheScene scene;
    Read(nullptr);
    scene.Write("U");
    VEKDRUNavLockUnlockNotification* notification = scene.Lock("U");
    VEKNavEventManager::Instance()->Publish(notification);
    notification->Release();
    point.Call([] { VEKHostTesting::ExitHost(); });
  });
  // WalkRaises gives the host calls of the completed run, so 0 means that k = 1 was already out of
  // reach. A walk that fails gives -1 and fails here too.
  EXPECT_EQ(calls, 0);
}

}  // namespace
