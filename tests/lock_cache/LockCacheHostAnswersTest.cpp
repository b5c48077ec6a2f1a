// The service against a host that answers its calls with any failure or
// success code, that hands it objects it did not make, and that records what
// the service passes to the object model.
#include <string>

#include "LockCacheFixture.h"
#include "VEKHostTesting.h"

namespace {

using Services = VEKPLMLockCacheServices;
using VEKHostTesting::HostCall;
using HostAnswers = LockCacheTest;

std::vector<VEKHostTesting::NamedResult> EveryNamedCode() {
  std::vector<VEKHostTesting::NamedResult> codes(std::begin(VEKHostTesting::kFailureResults),
                                                 std::end(VEKHostTesting::kFailureResults));
  codes.insert(codes.end(), std::begin(VEKHostTesting::kSuccessResults), std::end(VEKHostTesting::kSuccessResults));
  return codes;
}

TEST_F(HostAnswers, MetaclassIsAskedForWithTheClassesValues) {
  VEKMetaClass* meta = Services::MetaObject();
  ASSERT_NE(meta, nullptr);
  const VEKHostTesting::MetaObjectRequest* asked = nullptr;
  for (const auto& request : VEKHostTesting::MetaObjectRequests())
    if (request.className == "VEKPLMLockCacheServices") asked = &request;
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->typeOfClass, VEKTypeOfClass_Implementation);
  EXPECT_EQ(static_cast<int>(asked->typeOfClass), 1);
  EXPECT_EQ(asked->base, VEKCommand::MetaObject());
  EXPECT_EQ(asked->extendedName, "VEKNull");
  EXPECT_EQ(asked->frameworkName, "VEKCompassNavigator");
  EXPECT_EQ(asked->instanceSize, sizeof(VEKPLMLockCacheServices));
  EXPECT_EQ(asked->result, meta);
}

TEST_F(HostAnswers, ServiceIsACommandWithoutParentOrName) {
  SwitchOn();
  ASSERT_NE(g_pLockCacheServices, nullptr);
  const VEKHostTesting::CommandConstruction* made = VEKHostTesting::ConstructedWith(g_pLockCacheServices);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent, 0u);
  EXPECT_FALSE(made->name.has_value());
}

// Any negative code is a failure, any other a success, for every host call
// whose result the service looks at, or whose answer it takes.
TEST_F(HostAnswers, SubscriptionsFollowTheSignOfTheEventManagerAndRefreshAnswers) {
  for (const auto& code : EveryNamedCode()) {
    for (bool eventManager : {true, false}) {
      SCOPED_TRACE(std::string(code.name) + (eventManager ? " from GetEventManager" : " from the refresh query"));
      if (eventManager)
        VEKHostTesting::SetCallResult(HostCall::GetEventManager, code.code);
      else
        VEKHostTesting::SetQueryResult(VEKSession::GetPtrSession(), IID_VEKIRefreshEvents, code.code);
      SwitchOn();
      ASSERT_NE(g_pLockCacheServices, nullptr);
      EXPECT_EQ(VEKHostTesting::CallbackCount(g_pLockCacheServices), code.code < 0 ? 3 : 4);
      VEKHostTesting::ExitHost();
      EXPECT_EQ(VEKHostTesting::CallbackCount(), 0);
      ResetLockCacheForTesting();
      VEKHostTesting::ClearCallResult(HostCall::GetEventManager);
      VEKHostTesting::ClearQueryResult(VEKSession::GetPtrSession(), IID_VEKIRefreshEvents);
    }
  }
}

TEST_F(HostAnswers, LockNotificationIsRecordedWhenListObjectsSucceedsWithAnyCode) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  for (const auto& code : EveryNamedCode()) {
    SCOPED_TRACE(code.name);
    ASSERT_EQ(Write({a}, {"x"}, {"false"}), 0);
    VEKDRUNavLockUnlockNotification* notification = Notification({a}, 1, "U");
    VEKHostTesting::SetListObjectsResult(notification, code.code);
    Publish(notification);
    notification->Release();
    EXPECT_EQ(Read(a), code.code < 0 ? kNotLocked : LockedBy("U"));
  }
}

// A record holds its component's identificator when the component's queries
// and GetIdentificator succeed, with any code; the purge keeps a record whose
// identificator resolves and removes one without an identificator.
TEST_F(HostAnswers, RecordsKeyAndPurgeFollowTheSignOfEveryAnswer) {
  enum What { PlmQuery, Identificator, Space, Resolve };
  for (What what : {PlmQuery, Identificator, Space, Resolve})
    for (const auto& code : EveryNamedCode()) {
      SCOPED_TRACE(std::string(code.name) + " for answer " + std::to_string(what));
      SwitchOn();
      VEKPLMComponent* a = Component("A");
      if (what == PlmQuery) VEKHostTesting::SetQueryResult(a, IID_VEKIPLMComponent, code.code);
      if (what == Identificator) VEKHostTesting::SetIdentificatorResult(a, code.code);
      ASSERT_EQ(Lock(a, "U"), 0);
      if (what == Space) VEKHostTesting::SetCallResult(HostCall::GetResolutionSpace, code.code);
      if (what == Resolve) VEKHostTesting::SetCallResult(HostCall::Resolve, code.code);
      VEKFrmWindow* window = new VEKFrmWindow("W");
      VEKHostTesting::OpenWindow(layout_, window);
      window->Release();
      VEKHostTesting::EndTransaction(VEKApplication::MainApplication());
      // Without an identificator (failed query or GetIdentificator), or not
      // found by a failed Resolve: removed. No space: no purge at all.
      const bool kept = code.code >= 0 || what == Space;
      EXPECT_EQ(Read(a), kept ? LockedBy("U") : kNotHeld);
      EXPECT_EQ(VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1), 0);
      VEKHostTesting::ExitHost();
      ResetLockCacheForTesting();
      VEKHostTesting::ResetFrame();
      VEKHostTesting::OpenSession();
      layout_ = new VEKFrmLayout;
      VEKHostTesting::SetCurrentLayout(layout_);
      layout_->Release();
    }
}

TEST_F(HostAnswers, ASpaceHandedOutWithAFailureIsReleasedAndNotAsked) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  ASSERT_EQ(Lock(a, "U"), 0);
  const long live = VEKHostTesting::LiveComponents();
  for (const auto& code : VEKHostTesting::kFailureResults) {
    SCOPED_TRACE(code.name);
    VEKHostTesting::SetCallResult(HostCall::GetResolutionSpace, code.code, true);
    VEKFrmWindow* window = new VEKFrmWindow("W");
    VEKHostTesting::OpenWindow(layout_, window);
    VEKHostTesting::CloseWindow(layout_, window);
    window->Release();
    VEKHostTesting::EndTransaction(VEKApplication::MainApplication());
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live) << "the space was not released";
    EXPECT_EQ(Read(a), LockedBy("U"));  // no purge: the space is asked nothing (a host fault otherwise)
  }
}

// The host may make and destroy a service of its own through the exported
// constructor: the module's service, its subscriptions and the cache stay.
TEST_F(HostAnswers, AServiceTheHostMakesAndDestroysLeavesTheModulesOwnUntouched) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  ASSERT_EQ(Lock(a, "U"), 0);
  VEKPLMLockCacheServices* own = g_pLockCacheServices;
  ASSERT_NE(own, nullptr);
  const int ownCallbacks = VEKHostTesting::CallbackCount(own);

  auto* other = new VEKPLMLockCacheServices;
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(g_pLockCacheServices, own);
  EXPECT_EQ(VEKHostTesting::CallbackCount(other), ownCallbacks);
  const VEKHostTesting::CommandConstruction* made = VEKHostTesting::ConstructedWith(other);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent, 0u);
  EXPECT_FALSE(made->name.has_value());
  other->Release();

  EXPECT_EQ(g_pLockCacheServices, own);
  EXPECT_EQ(VEKHostTesting::CallbackCount(own), ownCallbacks);
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_EQ(Records(), 1);
  // The module's service goes on serving notifications.
  VEKPLMComponent* b = Component("B");
  PublishNew({b}, 1, "V");
  EXPECT_EQ(Read(b), LockedBy("V"));
}

}  // namespace
