// The callback manager and the subscribers of notifications.
#include "VEKApplicationFrame.h"

#include <algorithm>
#include <string>
#include <vector>

#include "VEKHostInternal.h"
#include "VEKHostTesting.h"

namespace {
const IID kEventSubscriberId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x02}};
}  // namespace

// The callback manager.
namespace {
// Both component pointers are plain and hold no reference. They stay valid because the destructor
// of VEKEventSubscriber erases the records that name it in either role.
struct CallbackRecord {
  long id;
  VEKEventSubscriber* subscriber;
  VEKEventSubscriber* publisher;
  std::string name;
  VEKSubscriberMethod method;
  void* clientData;
};
struct CallbackManager {
  std::vector<CallbackRecord> records;
  // Starts at 1 because AddCallback returns 0 for a refused registration.
  long nextId = 1;
};
CallbackManager& Callbacks() {
  // Allocated once and not destroyed, so subscribers that die during process exit can still erase
  // their records.
  static CallbackManager* manager = new CallbackManager;
  return *manager;
}
template <class Pred>
void EraseCallbacks(Pred pred) {
  // The remaining records keep their order, which is the order in which DispatchCallbacks calls
  // them. Erasing moves records and invalidates iterators into the vector.
  auto& records = Callbacks().records;
  records.erase(std::remove_if(records.begin(), records.end(), pred), records.end());
}
}  // namespace

VEKCallback AddCallback(VEKEventSubscriber* subscriber, VEKEventSubscriber* publisher, const char* name,
                        VEKSubscriberMethod method, void* clientData) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // The client data is not checked and may be null. A refused registration uses up no id.
  if (!subscriber || !publisher || !name || !method) return 0;
  CallbackManager& m = Callbacks();
  // Ids are not reused after removal, which lets DispatchCallbacks recognise a record that has
  // gone by its id alone.
  long id = m.nextId++;
  m.records.push_back({id, subscriber, publisher, name, method, clientData});
  return id;
}

void RemoveSubscriberCallbacks(VEKEventSubscriber* subscriber, VEKEventSubscriber* publisher) {
  // The request is recorded even when no callback matches. The subscriber's destructor erases its
  // records directly and leaves no such entry.
  VEKHostState::RecordSubscriberCallbacksRemoval(subscriber, publisher);
  EraseCallbacks([&](const CallbackRecord& r) { return r.subscriber == subscriber && r.publisher == publisher; });
}

int VEKHostTesting::CallbackCount(const void* subscriber) {
  int n = 0;
  // A null subscriber counts the records of all subscribers. Records where the component is only
  // the publisher are not counted for it.
  for (const auto& r : Callbacks().records)
    if (!subscriber || r.subscriber == subscriber) ++n;
  return n;
}

VEK_DEFINE_INTERFACE_METACLASS(VEKEventSubscriber, VEKBaseUnknown, kEventSubscriberId)

VEKEventSubscriber::~VEKEventSubscriber() {
  // Covers both roles: a dead subscriber must not be called, and a dead publisher's address could
  // later be taken by a new component, which would inherit its callbacks.
  EraseCallbacks([&](const CallbackRecord& r) { return r.subscriber == this || r.publisher == this; });
}

VEKCallback VEKEventSubscriber::AddCallback(VEKEventSubscriber* publisher, const char* name, VEKSubscriberMethod method,
                                            void* clientData) {
  return ::AddCallback(this, publisher, name, method, clientData);
}
void VEKEventSubscriber::RemoveCallback(VEKEventSubscriber* publisher, VEKCallback callback) {
  // All three must match, so an id given with the wrong publisher, or one owned by another
  // subscriber, removes nothing.
  EraseCallbacks(
      [&](const CallbackRecord& r) { return r.subscriber == this && r.publisher == publisher && r.id == callback; });
}
void VEKEventSubscriber::RemoveCallbacksOn(VEKEventSubscriber* publisher, const char* name) {
  std::string n = name ? name : "";
  EraseCallbacks(
      [&](const CallbackRecord& r) { return r.subscriber == this && r.publisher == publisher && r.name == n; });
}
void VEKEventSubscriber::RemoveSubscriberCallbacks(VEKEventSubscriber* publisher) {
  ::RemoveSubscriberCallbacks(this, publisher);
}
// There is one manager for the process, so every subscriber gets the same address here.
void* VEKEventSubscriber::GetCallbackManager() { return &Callbacks(); }
HRESULT VEKEventSubscriber::AddSubscription(const IID&, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::AddSubscription(const char*, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveSubscriptionsOn(const IID&, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveSubscriptionsOn(const char*, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveInterfaceSubscriptions(const IID&) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveInterfaceSubscriptions(const char*) { return E_NOTIMPL; }

void VEKEventSubscriber::DispatchCallbacks(const char* name, VEKNotification* notification) {
  if (!name) return;
  // Callbacks may add or remove records, so the ids due are collected first. With ids 1, 2 and 3
  // due, if 1 removes 2 and adds 4, then 3 is still called, 2 is skipped and 4 waits for the next
  // dispatch.
  std::vector<long> due;
  for (const auto& r : Callbacks().records)
    if (r.publisher == this && r.name == name) due.push_back(r.id);
  for (long id : due) {
    // Looked up afresh for each id, since the previous callback may have moved the records. If
    // that callback destroyed this publisher, its records are gone and the remaining ids are
    // skipped.
    auto& records = Callbacks().records;
    auto it = std::find_if(records.begin(), records.end(), [&](const CallbackRecord& r) { return r.id == id; });
    if (it == records.end()) continue;  // ended by an earlier callback
    // A copy, because the method called may change the vector and leave a reference into it
    // dangling.
    CallbackRecord r = *it;
    (r.subscriber->*r.method)(name, this, notification, r.clientData, r.id);
  }
}
