// The service's destruction at host exit ends the event manager's callbacks
// itself (the host's base class would end them anyway, so the call is what
// is checked).
#include "LockCacheFixture.h"

namespace {

using LockCacheServiceEnd = LockCacheTest;

TEST_F(LockCacheServiceEnd, DestructionAtExitEndsTheEventManagersCallbacksAndNoOther) {
  SwitchOn();
  const void* service = g_pLockCacheServices;
  ASSERT_NE(service, nullptr);
  const void* manager = VEKNavEventManager::Instance();
  VEKHostTesting::RunExitHandlers();
  EXPECT_TRUE(VEKHostTesting::SubscriberCallbacksRemovals().empty()) << "ended only when the host destroys it";
  VEKHostTesting::RunDelayedDestructions();
  ASSERT_EQ(g_pLockCacheServices, nullptr);
  const auto& removals = VEKHostTesting::SubscriberCallbacksRemovals();
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].subscriber, service);
  EXPECT_EQ(removals[0].publisher, manager);
}

}  // namespace
