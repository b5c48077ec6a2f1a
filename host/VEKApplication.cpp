// The application and its transactions.
#include "VEKApplicationFrame.h"

#include <algorithm>
#include <vector>

#include "VEKHostInternal.h"

VEKApplication* VEKApplication::MainApplication() {
  static VEKApplication* application = new VEKApplication;
  return application;
}

int VEKApplication::Subscribe(int type, VEKCommand* command, void*, VEKTransactionCallback callback) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (!command || !callback) return -1;
  for (const auto& s : subscriptions_)
    if (s.type == type && s.command == command) return 0;  // merged with the one it has
  // The serial identifies this entry even after the vector shifts, so EndTransaction can look it
  // up again between callbacks.
  subscriptions_.push_back({type, command, callback, nextSerial_++});
  return 0;
}

int VEKApplication::RemoveSubscribe(int type, VEKCommand* command) {
  auto before = subscriptions_.size();
  subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                      [&](const Subscription& s) { return s.type == type && s.command == command; }),
                       subscriptions_.end());
  // An unchanged size means that nothing matched, which is reported as -1.
  return before == subscriptions_.size() ? -1 : 0;
}

void VEKApplication::EndTransaction() {
  // Serials are collected first because a callback may subscribe or unsubscribe and so invalidate
  // iterators into subscriptions_. With serials 4, 5 and 6 due, a callback for 4 that removes 5
  // makes the lookup of 5 fail, and 6 still runs; an entry added meanwhile waits for the next
  // call.
  std::vector<long> due;
  for (const auto& s : subscriptions_)
    if (s.type == 1) due.push_back(s.serial);
  for (long serial : due) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                           [&](const Subscription& s) { return s.serial == serial; });
    if (it == subscriptions_.end()) continue;
    // The copy stays valid even if the callback erases its own entry or makes the vector
    // reallocate.
    Subscription s = *it;
    s.callback(s.command, s.type, s.command);
  }
}

int VEKApplication::SubscriptionCount(int type) const {
  return static_cast<int>(std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                        [&](const Subscription& s) { return s.type == type; }));
}

void VEKApplication::Forget(VEKCommand* command) {
  subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                      [&](const Subscription& s) { return s.command == command; }),
                       subscriptions_.end());
}

void VEKApplication::RemoveAllSubscriptions() { subscriptions_.clear(); }
