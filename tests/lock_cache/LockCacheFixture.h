// A host with a session and a current layout, a cache back at its load state
// for every test, and a check that every reference the cache took was given back.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LockCacheEntry.h"
#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "LockCacheTesting.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKModuleMemory.h"
#include "VEKPLMLockCacheServices.h"
#include "VEKPLMServices.h"

// What getCacheValue answered; the outputs start as "before".
struct Reading {
  long result;
  std::string user;
  std::string status;
  // Lets a test compare the result and both outputs in one EXPECT_EQ.
  bool operator==(const Reading&) const = default;
};
inline void PrintTo(const Reading& r, std::ostream* os) {
  *os << "{" << r.result << ", \"" << r.user << "\", \"" << r.status << "\"}";
}
// Both texts are still "before", so a failed read must also leave the caller's outputs untouched.
inline const Reading kNotHeld{E_FAIL, "before", "before"};
inline Reading LockedBy(const char* user) { return {0, user, "true"}; }
// An unlocked component is a successful read, with result 0, that writes the status but leaves the
// user alone.
inline const Reading kNotLocked{0, "before", "false"};

class LockCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    VEKHostTesting::ResetFrame();
    // Counted after the reset and before the session and layout exist, so TearDown must see those
    // two gone as well.
    baseline_ = VEKHostTesting::LiveComponents();
    VEKHostTesting::OpenSession();
    layout_ = new VEKFrmLayout;
    VEKHostTesting::SetCurrentLayout(layout_);  // the host's reference keeps it
    layout_->Release();
  }

  void TearDown() override {
    VEKModuleMemory::FailAllocation(0);
    VEKHostTesting::FailComponentAllocation(0);
    VEKHostTesting::RefuseExitHandler(0);
    VEKHostTesting::ExitHost();
    ResetLockCacheForTesting();
    held_.clear();
    VEKHostTesting::ResetFrame();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), baseline_) << "a reference was not given back";
  }

  // A PLM component with the PLM identity plmId (none for null), held until the test ends.
  VEKPLMComponent* Component(const char* plmId) {
    VEKPLMIdentificator* identity = plmId ? new VEKPLMIdentificator(plmId) : nullptr;
    auto* component = new VEKPLMComponent(plmId ? plmId : "no id", identity, true);
    // Gives back this function's own reference; the component goes on using the identity.
    if (identity) identity->Release();
    // Adopt takes over the reference that new gave, so no Release belongs here. Callers get a
    // plain pointer and must not release it for this reference.
    held_.push_back(VEKBaseUnknown_var::Adopt(component));
    return component;
  }

  static Reading Read(VEKBaseUnknown* object) {
    VEKUnicodeString user("before");
    // The marker text shows whether getCacheValue wrote an output or left it alone.
    VEKUnicodeString status("before");
    long result = VEKPLMLockCacheServices::getCacheValue(object, user, status);
    return {result, user.Str(), status.Str()};
  }
  // A read of null holds nothing, but it is enough to make the service. The table does not exist
  // until something is written.
  static void SwitchOn() { Read(nullptr); }

  static VEKListPtrVEKIPLMComponent List(const std::vector<VEKIPLMComponent*>& components) {
    VEKListPtrVEKIPLMComponent list;
    for (VEKIPLMComponent* c : components) list.Append(c);
    return list;
  }
  static VEKListValVEKUnicodeString Texts(const std::vector<const char*>& texts) {
    VEKListValVEKUnicodeString list;
    for (const char* t : texts) list.Append(VEKUnicodeString(t));
    return list;
  }
  // The three lists belong together by position: the first user and first status go with the first
  // component.
  static long Write(const std::vector<VEKIPLMComponent*>& components, const std::vector<const char*>& users,
                    const std::vector<const char*>& statuses, unsigned char set = 1) {
    return VEKPLMLockCacheServices::setOrResetValues(List(components), Texts(users), Texts(statuses), set);
  }
  static long Lock(VEKIPLMComponent* component, const char* user) { return Write({component}, {user}, {"true"}); }
  // The user "x" is a filler, because reading an unlocked component does not give a user back.
  static long Unlock(VEKIPLMComponent* component) { return Write({component}, {"x"}, {"false"}); }
  // -1 means that there is no table yet, which a test can tell from 0 for an empty one.
  static int Records() { return g_pLockCacheTable ? g_pLockCacheTable->hashTable.Size() : -1; }

  // A lock (operation nonzero) or unlock notification; the caller releases it.
  static VEKDRUNavLockUnlockNotification* Notification(const std::vector<VEKIPLMComponent*>& components, int operation,
                                                       const char* user) {
    return new VEKDRUNavLockUnlockNotification(List(components), operation, VEKUnicodeString(user));
  }
  static void Publish(VEKNotification* notification) { VEKNavEventManager::Instance()->Publish(notification); }
  static void PublishNew(const std::vector<VEKIPLMComponent*>& components, int operation, const char* user) {
    VEKDRUNavLockUnlockNotification* notification = Notification(components, operation, user);
    Publish(notification);
    // Drops the creator's reference alone. The cache may still hold the notification as the last
    // one it saw.
    notification->Release();
  }

  VEKFrmLayout* layout_ = nullptr;  // the current layout

private:
  long baseline_ = 0;
  std::vector<VEKBaseUnknown_var> held_;
};
