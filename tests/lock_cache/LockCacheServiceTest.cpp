// The service command: its metaclass, its subscriptions, and what the host's
// notifications and transaction ends do to the cache through it.
#include <cstring>

#include "LockCacheFixture.h"
#include "VEKHostTesting.h"
#include "VEKSystem.h"

// A class derived from the lock/unlock notification: not a lock or an unlock.
class DerivedLockNotification : public VEKDRUNavLockUnlockNotification {
  // Gives the class its own name for IsA; without it the notification would answer with its base's
  // name and could pass for a plain lock or unlock.
  VEK_DECLARE_METACLASS(DerivedLockNotification)
public:
  using VEKDRUNavLockUnlockNotification::VEKDRUNavLockUnlockNotification;
};
VEK_DEFINE_CLASS_METACLASS(DerivedLockNotification, VEKDRUNavLockUnlockNotification, "LockCacheTests")

namespace {

using Services = VEKPLMLockCacheServices;

// Runs first in a process of its own (as ctest runs each test); skipped when
// an earlier test of the same process already made the metaclass.
using LockCacheServiceMetaclass = LockCacheTest;
TEST_F(LockCacheServiceMetaclass, WithoutMemoryAtFirstUseItAnswersAsItselfAndIsMadeLater) {
  if (Services::meta_object) GTEST_SKIP() << "the metaclass was made by an earlier test";
  // Makes the base's metaclass first, so that the allocation failure armed further down falls on
  // the service's metaclass and not on its base's.
  VEKCommand::MetaObject();
  SwitchOn();  // makes the service, which asks nothing of its metaclass
  const VEKBaseUnknown* service = g_pLockCacheServices;
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(Services::meta_object, nullptr);

  // Each answer is asked while the host cannot allocate the metaclass: the
  // service answers as its own class, with its base's answers beyond it.
  const auto withoutMetaclass = [](auto ask) {
    // The next component allocation fails. The question comes in as a callable so that the failure
    // is armed afresh for each one.
    VEKHostTesting::FailComponentAllocation(1);
    const auto answer = ask();
    EXPECT_EQ(Services::meta_object, nullptr);
    VEKHostTesting::FailComponentAllocation(0);
    return answer;
  };
  // Own class, base and root answer 1. The longer and the shortened form of its own name catch a
  // comparison that stops at a common prefix, and the empty and null names must answer 0 with no
  // metaclass to ask.
  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"VEKPLMLockCacheServices", 1},
               {"VEKCommand", 1},
               {"VEKBaseUnknown", 1},
               {"VEKFrmWindow", 0},  // sorts before its own name
               {"VEKSession", 0},    // and after it
               {"VEKPLMLockCacheServicesX", 0},
               {"VEKPLMLockCache", 0},
               {"", 0},
               {nullptr, 0}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name ? k.name : "null");
    EXPECT_EQ(withoutMetaclass([&] { return service->IsAKindOf(k.name); }), k.kind);
  }
  EXPECT_STREQ(withoutMetaclass([] { return Services::ClassName(); }), "VEKPLMLockCacheServices");
  EXPECT_STREQ(withoutMetaclass([&] { return service->IsA(); }), "VEKPLMLockCacheServices");
  // With no metaclass of its own to give, the service hands out its base's, so the caller still
  // gets a usable one.
  EXPECT_EQ(withoutMetaclass([&] { return service->GetMetaObject(); }), VEKCommand::MetaObject());

  // The failed attempts must not be remembered: this call makes the metaclass, and the service
  // that gave its base's a moment ago now gives this one.
  VEKMetaClass* meta = Services::MetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(Services::MetaObject(), meta);
  EXPECT_EQ(service->GetMetaObject(), meta);
  EXPECT_EQ(service->IsAKindOf("VEKSession"), 0);
}

TEST_F(LockCacheTest, MetaclassDescribesTheServiceAsACommandOfTheModule) {
  VEKMetaClass* meta = Services::MetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(Services::MetaObject(), meta);
  EXPECT_EQ(Services::meta_object, meta);
  EXPECT_STREQ(Services::ClassName(), "VEKPLMLockCacheServices");
  EXPECT_EQ(VEKHostTesting::GetBase(meta), VEKCommand::MetaObject());
  EXPECT_EQ(VEKHostTesting::GetTypeOfClass(meta), VEKTypeOfClass_Implementation);
  EXPECT_STREQ(VEKHostTesting::GetFWname(meta), "VEKCompassNavigator");
  EXPECT_EQ(&Services::ClassId(), &meta->GetClassId());
  EXPECT_EQ(Services::CreateItself(), nullptr);

  SwitchOn();
  VEKBaseUnknown* service = g_pLockCacheServices;
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->GetMetaObject(), meta);
  EXPECT_STREQ(service->IsA(), "VEKPLMLockCacheServices");
  EXPECT_TRUE(service->IsAKindOf("VEKPLMLockCacheServices"));
  EXPECT_TRUE(service->IsAKindOf("VEKCommand"));
  EXPECT_FALSE(service->IsAKindOf("VEKFrmWindow"));
  EXPECT_FALSE(service->IsAKindOf(nullptr));
}

// The counts add up from one callback on the event manager, one on a session that answers refresh
// events and two on the layout: 1 + 1 + 2 = 4 with everything, 2 without a layout. A missing
// publisher costs only its own callbacks.
TEST_F(LockCacheTest, ServiceSubscribesToWhatTheHostOffers) {
  struct Case {
    const char* what;
    bool manager;
    bool session;
    bool answersRefresh;
    bool layout;
    int callbacks;
  } cases[] = {{"everything", true, true, true, true, 4},
               {"no event manager", false, true, true, true, 3},
               {"no session", true, false, true, true, 3},
               {"no refresh events", true, true, false, true, 3},
               {"no layout", true, true, true, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEKHostTesting::ResetFrame();
    VEKNavEventManager::SetPresent(c.manager);
    if (c.session) VEKHostTesting::SetAnswersRefreshEvents(VEKHostTesting::OpenSession(), c.answersRefresh);
    if (c.layout) {
      layout_ = new VEKFrmLayout;
      VEKHostTesting::SetCurrentLayout(layout_);
      layout_->Release();
    }
    SwitchOn();
    ASSERT_NE(g_pLockCacheServices, nullptr);
    EXPECT_EQ(VEKHostTesting::CallbackCount(g_pLockCacheServices), c.callbacks);
    VEKHostTesting::ExitHost();
    EXPECT_EQ(VEKHostTesting::CallbackCount(), 0);
    // After an exit the cache takes nothing more, so without this reset the next case could not
    // make a service.
    ResetLockCacheForTesting();
  }
}

TEST_F(LockCacheTest, LockThenUnlockNotificationsRecordEveryListedComponent) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* b = Component("B");
  PublishNew({a, b}, 1, "U");  // the first notification makes the table
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_EQ(Read(b), LockedBy("U"));
  // 1 locks and 0 unlocks. The user "V" of the unlock does not show in the reading: the record of
  // a is rewritten as not locked and stays in the table, so two records remain.
  PublishNew({a}, 0, "V");
  EXPECT_EQ(Read(a), kNotLocked);
  EXPECT_EQ(Read(b), LockedBy("U"));
  EXPECT_EQ(Records(), 2);
}

TEST_F(LockCacheTest, NotificationsNamingNothingRecordNothing) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  Publish(nullptr);
  PublishNew({}, 1, "U");
  // This one does name a component and fails only in the result of listing it, so a result code
  // left unchecked would show up as a record of a.
  VEKDRUNavLockUnlockNotification* failing = Notification({a}, 1, "U");
  VEKHostTesting::SetListObjectsResult(failing, E_FAIL);
  Publish(failing);
  failing->Release();
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(Read(a), kNotHeld);
  // The callback was listening all along: the next notification naming a
  // component is recorded.
  PublishNew({a}, 1, "U");
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_EQ(Records(), 1);
}

TEST_F(LockCacheTest, SameNotificationTwiceIsHandledOnceANewOneWithTheSameContentAgain) {
  // The host recycles a freed notification's storage for the next one.
  VEKPLMComponent* a = Component("A");
  // Made and released at once to learn which address the host hands out next. The assertion below
  // makes sure that recycling really happens; without it the end of the test would prove nothing.
  VEKDRUNavLockUnlockNotification* probe = Notification({a}, 1, "U");
  void* recycled = probe;
  probe->Release();
  VEKDRUNavLockUnlockNotification* first = Notification({a}, 1, "U");
  ASSERT_EQ(static_cast<void*>(first), recycled);

  SwitchOn();
  Publish(first);
  EXPECT_EQ(Read(a), LockedBy("U"));
  ASSERT_EQ(Unlock(a), 0);
  Publish(first);  // delivered again right after itself: ignored
  EXPECT_EQ(Read(a), kNotLocked);

  first->Release();  // the cache still holds it, so its storage is not handed on
  ASSERT_EQ(g_pLastLockNotification, static_cast<VEKNotification*>(first));
  // Had the cache kept only the address, first would be freed by now and second could sit in the
  // same place and pass for a repeat. The held reference keeps the two addresses apart.
  VEKDRUNavLockUnlockNotification* second = Notification({a}, 1, "U");
  Publish(second);
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_EQ(g_pLastLockNotification, static_cast<VEKNotification*>(second));
  second->Release();
}

TEST_F(LockCacheTest, DerivedNotificationClassIsIgnoredButRemembered) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* b = Component("B");
  VEKDRUNavLockUnlockNotification* plain = Notification({a}, 1, "U");
  Publish(plain);
  ASSERT_EQ(Unlock(a), 0);

  VEKListPtrVEKIPLMComponent listB = List({b});
  auto* derived = new DerivedLockNotification(listB, 1, VEKUnicodeString("U"));
  ASSERT_STREQ(derived->IsA(), "DerivedLockNotification");
  Publish(derived);
  EXPECT_EQ(Read(b), kNotHeld);
  // An ignored notification still takes the place of the last one seen, which is why plain,
  // published twice, is handled twice.
  EXPECT_EQ(g_pLastLockNotification, static_cast<VEKNotification*>(derived));

  Publish(plain);  // no longer the last one seen: handled again
  EXPECT_EQ(Read(a), LockedBy("U"));
  derived->Release();
  plain->Release();
}

TEST_F(LockCacheTest, RefreshForgetsOnlyTheNamedPlmComponents) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* b = Component("B");
  VEKBaseUnknown_var notPlm = VEKBaseUnknown_var::Adopt(new VEKObject("Thing", nullptr));
  VEKListValVEKBaseUnknown_var named;
  named.Append(notPlm);
  VEKHostTesting::Refresh(VEKSession::GetPtrSession(), named);  // nothing to forget, yet the write makes the table
  EXPECT_NE(g_pLockCacheTable, nullptr);

  ASSERT_EQ(Write({a, b}, {"U", "U"}, {"true", "true"}), 0);
  // The list now holds an object that is no PLM component, a null handle and a. The first two are
  // passed over without ending the walk, so a, which comes last, is still forgotten.
  named.Append(VEKBaseUnknown_var());
  named.Append(VEKBaseUnknown_var(a));
  VEKHostTesting::Refresh(VEKSession::GetPtrSession(), named);
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Read(b), LockedBy("U"));
}

TEST_F(LockCacheTest, PurgeRunsAtTheTransactionEndAfterAWindowNotificationWhileATableExists) {
  VEKApplication* application = VEKApplication::MainApplication();
  SwitchOn();
  // The three records cover the purge's outcomes: a component that still resolves keeps its
  // record, one that no longer resolves loses it, and so does one without a PLM identity.
  VEKPLMComponent* stays = Component("A");
  VEKPLMComponent* gone = Component("B");
  VEKPLMComponent* noId = Component(nullptr);
  VEKBaseUnknown_var first = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("first"));
  VEKBaseUnknown_var second = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("second"));

  VEKHostTesting::OpenWindow(layout_, static_cast<VEKFrmWindow*>(first.GetPointer()));  // no table yet: arms nothing
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 0);
  ASSERT_EQ(Write({stays, gone, noId}, {"U", "U", "U"}, {"true", "true", "true"}), 0);
  VEKHostTesting::SetResolvable(gone, false);
  VEKHostTesting::EndTransaction(application);  // not subscribed: nothing is purged
  EXPECT_EQ(Records(), 3);

  // An opening and a closing arrive, but the subscription is made once: the count is 1, not 2.
  VEKHostTesting::OpenWindow(layout_, static_cast<VEKFrmWindow*>(second.GetPointer()));
  VEKHostTesting::CloseWindow(layout_, static_cast<VEKFrmWindow*>(first.GetPointer()));
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 1);
  VEKHostTesting::EndTransaction(application);
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 0);
  EXPECT_EQ(Read(stays), LockedBy("U"));
  EXPECT_EQ(Read(gone), kNotHeld);
  EXPECT_EQ(Read(noId), kNotHeld);

  // Writes back a record that a purge would remove. It survives the next transaction end because
  // no window notification came in between, leaving 2 records: stays and noId.
  ASSERT_EQ(Lock(noId, "U"), 0);
  VEKHostTesting::EndTransaction(application);  // disarmed by the purge
  EXPECT_EQ(Records(), 2);
}

TEST_F(LockCacheTest, PurgeWithoutA3DSpaceWaitsForTheNextWindowNotification) {
  VEKApplication* application = VEKApplication::MainApplication();
  SwitchOn();
  VEKPLMComponent* noId = Component(nullptr);
  ASSERT_EQ(Lock(noId, "U"), 0);
  VEKBaseUnknown_var window = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("w"));
  VEKHostTesting::SetResolutionSpaceAvailable(false);
  VEKHostTesting::OpenWindow(layout_, static_cast<VEKFrmWindow*>(window.GetPointer()));
  VEKHostTesting::EndTransaction(application);
  // A purge would have dropped noId, as the test above shows, so its surviving record means that
  // nothing was purged; the subscription is given up all the same.
  EXPECT_EQ(VEKHostTesting::SubscriptionCount(application, 1), 0);
  EXPECT_EQ(Records(), 1);

  VEKHostTesting::SetResolutionSpaceAvailable(true);
  VEKHostTesting::EndTransaction(application);
  EXPECT_EQ(Records(), 1);
  VEKHostTesting::CloseWindow(layout_, static_cast<VEKFrmWindow*>(window.GetPointer()));
  VEKHostTesting::EndTransaction(application);
  EXPECT_EQ(Records(), 0);
}

TEST_F(LockCacheTest, PurgeReachesEveryRecordWhileRemovingSome) {
  SwitchOn();
  std::vector<VEKPLMComponent*> components;
  for (int i = 0; i < 200; ++i) {
    // Appended, not "P" + ...: GCC 12 warns wrongly (-Wrestrict) about that at -O3.
    VEKPLMComponent* c = Component(std::string("P").append(std::to_string(i)).c_str());
    // i runs through 0, 3, ... 198 here, which makes 67 components that no longer resolve, so 200
    // - 67 = 133 records must remain.
    if (i % 3 == 0) VEKHostTesting::SetResolvable(c, false);
    ASSERT_EQ(Lock(c, "U"), 0);
    components.push_back(c);
  }
  VEKBaseUnknown_var window = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("w"));
  VEKHostTesting::OpenWindow(layout_, static_cast<VEKFrmWindow*>(window.GetPointer()));
  VEKHostTesting::EndTransaction(VEKApplication::MainApplication());
  EXPECT_EQ(Records(), 133);
  // Checks each component and not only the count: a walk upset by its own removals could skip a
  // record due to go or lose one due to stay.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(Read(components[i]), i % 3 ? LockedBy("U") : kNotHeld) << i;
}

}  // namespace
