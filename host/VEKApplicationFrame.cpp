/*
 * Connects publishers and subscribers inside the host: subscribers register member functions in
 * one process-wide table, and a publisher builds a notification and hands it to DispatchCallbacks,
 * which selects records by publisher and name. Layouts, the session and the event manager all
 * publish that way, while VEKApplication keeps its own list of transaction callbacks that
 * EndTransaction runs. The current layout, session and event manager are file-level pointers that
 * each own a reference. Both callback lists hold plain pointers, so subscribers and commands
 * remove their entries when destroyed.
 */
#include "VEKApplicationFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VEKCompassServices.h"
#include "VEKHostInternal.h"
#include "VEKHostTesting.h"
#include "VEKPLMServices.h"

const IID IID_VEKIRefreshEvents = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x21, 0x00, 0x00, 0x00, 0x00, 0x01}};

namespace {
const IID kNotificationId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID kEventSubscriberId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x02}};
const IID kCommandId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x03}};
}  // namespace

// ---------------------------------------------------------------------------
// Notifications come from a pool: a freed block is handed to the next
// notification of the same size, the way a host allocator recycles storage.
VEK_DEFINE_INTERFACE_METACLASS(VEKNotification, VEKBaseUnknown, kNotificationId)

namespace {
struct FreeBlock {
  void* block;
  std::size_t size;
};
// The pool is allocated once and never destroyed, so a notification freed during static
// destruction can still reach it.
std::vector<FreeBlock>& NotificationPool() {
  static std::vector<FreeBlock>* pool = new std::vector<FreeBlock>;
  return *pool;
}
// Pairs each live block with the size it was allocated with; operator delete relies on this entry
// to decide whether a block goes back to the pool.
std::vector<std::pair<void*, std::size_t>>& NotificationSizes() {
  static std::vector<std::pair<void*, std::size_t>>* sizes = new std::vector<std::pair<void*, std::size_t>>;
  return *sizes;
}
}  // namespace

// Searches from the most recently freed block and accepts only an exact size match, falling back
// to the base allocator. Being noexcept, a null result makes the new expression yield null without
// running the constructor, so callers can test the pointer.
void* VEKNotification::operator new(std::size_t size) noexcept {
  auto& pool = NotificationPool();
  for (auto it = pool.rbegin(); it != pool.rend(); ++it)
    if (it->size == size) {
      void* block = it->block;
      // A reverse iterator refers to the element before its base, so the next one's base is the
      // forward iterator to this same element. With three blocks and a match on the last,
      // it.base() is end() while std::next(it).base() is index 2, the one to erase.
      pool.erase(std::next(it).base());
      NotificationSizes().emplace_back(block, size);
      return block;
    }
  void* block = VEKBaseUnknown::operator new(size);
  if (block) NotificationSizes().emplace_back(block, size);
  return block;
}

// Poisons the storage, then moves the block from the size list to the pool. The pool entry uses
// the size recorded at allocation rather than the argument, so a later exact match reflects the
// real block. A block with no recorded size goes to the base deallocator.
void VEKNotification::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  VEKHostState::Poison(block, size);
  auto& sizes = NotificationSizes();
  for (auto it = sizes.begin(); it != sizes.end(); ++it)
    if (it->first == block) {
      NotificationPool().push_back({block, it->second});
      sizes.erase(it);
      return;
    }
  VEKBaseUnknown::operator delete(block, size);
}

// ---------------------------------------------------------------------------
// The callback manager.
namespace {
// One registration. Neither subscriber nor publisher is reference-counted here;
// ~VEKEventSubscriber keeps the pointers from dangling by erasing records that name the object in
// either role.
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
  // Ids start at 1 because AddCallback returns 0 for a rejected registration. They only increase,
  // so an id held by a running dispatch cannot match a newer record.
  long nextId = 1;
};
CallbackManager& Callbacks() {
  static CallbackManager* manager = new CallbackManager;
  return *manager;
}
template <class Pred>
void EraseCallbacks(Pred pred) {
  auto& records = Callbacks().records;
  records.erase(std::remove_if(records.begin(), records.end(), pred), records.end());
}
}  // namespace

// Appends without looking for duplicates: registering the same method twice gives two ids, and the
// handler then runs twice per dispatch. Records are called in the order they were added.
VEKCallback AddCallback(VEKEventSubscriber* subscriber, VEKEventSubscriber* publisher, const char* name,
                        VEKSubscriberMethod method, void* clientData) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (!subscriber || !publisher || !name || !method) return 0;
  CallbackManager& m = Callbacks();
  long id = m.nextId++;
  m.records.push_back({id, subscriber, publisher, name, method, clientData});
  return id;
}

void RemoveSubscriberCallbacks(VEKEventSubscriber* subscriber, VEKEventSubscriber* publisher) {
  // The request is recorded before the erase and even when no record matches.
  VEKHostState::RecordSubscriberCallbacksRemoval(subscriber, publisher);
  EraseCallbacks([&](const CallbackRecord& r) { return r.subscriber == subscriber && r.publisher == publisher; });
}

// A null subscriber counts the whole table.
int VEKHostTesting::CallbackCount(const void* subscriber) {
  int n = 0;
  for (const auto& r : Callbacks().records)
    if (!subscriber || r.subscriber == subscriber) ++n;
  return n;
}

VEK_DEFINE_INTERFACE_METACLASS(VEKEventSubscriber, VEKBaseUnknown, kEventSubscriberId)

VEKEventSubscriber::~VEKEventSubscriber() {
  EraseCallbacks([&](const CallbackRecord& r) { return r.subscriber == this || r.publisher == this; });
}

VEKCallback VEKEventSubscriber::AddCallback(VEKEventSubscriber* publisher, const char* name, VEKSubscriberMethod method,
                                            void* clientData) {
  return ::AddCallback(this, publisher, name, method, clientData);
}
void VEKEventSubscriber::RemoveCallback(VEKEventSubscriber* publisher, VEKCallback callback) {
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
void* VEKEventSubscriber::GetCallbackManager() { return &Callbacks(); }
// Subscriptions by interface or event object are not implemented; named callbacks are the working
// route.
HRESULT VEKEventSubscriber::AddSubscription(const IID&, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::AddSubscription(const char*, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveSubscriptionsOn(const IID&, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveSubscriptionsOn(const char*, VEKBaseUnknown*) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveInterfaceSubscriptions(const IID&) { return E_NOTIMPL; }
HRESULT VEKEventSubscriber::RemoveInterfaceSubscriptions(const char*) { return E_NOTIMPL; }

// Calls the handlers registered on this publisher under the given name, compared by content rather
// than by pointer. The caller keeps ownership of the notification.
void VEKEventSubscriber::DispatchCallbacks(const char* name, VEKNotification* notification) {
  if (!name) return;
  // Handlers may add or remove callbacks, so ids are collected before the first call. If 1, 2 and
  // 3 are due and handler 1 removes 2, the lookup of 2 fails and 3 still runs; a record added as 4
  // is not called in this pass.
  std::vector<long> due;
  for (const auto& r : Callbacks().records)
    if (r.publisher == this && r.name == name) due.push_back(r.id);
  for (long id : due) {
    auto& records = Callbacks().records;
    auto it = std::find_if(records.begin(), records.end(), [&](const CallbackRecord& r) { return r.id == id; });
    if (it == records.end()) continue;  // ended by an earlier callback
    // Copied because the handler may erase this record or make the vector reallocate while its
    // fields are still in use.
    CallbackRecord r = *it;
    (r.subscriber->*r.method)(name, this, notification, r.clientData, r.id);
  }
}

// ---------------------------------------------------------------------------
VEK_DEFINE_INTERFACE_METACLASS(VEKCommand, VEKEventSubscriber, kCommandId)

VEKCommand::VEKCommand(VEKCommand* parent, VEKString* name) : parent_(parent) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (name) name_ = name->Str();
}

VEKCommand::~VEKCommand() {
  // Both the transaction list and the delayed-destruction queue hold this command by plain
  // pointer, so it must leave them here. Its callback records go afterwards, in the base
  // destructor.
  VEKApplication::MainApplication()->Forget(this);
  VEKHostState::ForgetDelayedDestruction(this);
}

void* VEKCommand::GetCallbackManager() { return VEKEventSubscriber::GetCallbackManager(); }
void VEKCommand::RequestDelayedDestruction() {
  // The flag keeps a command from being queued twice when destruction is requested again.
  if (destructionRequested_) return;
  destructionRequested_ = true;
  VEKHostState::QueueDelayedDestruction(this);
}
void VEKCommand::LogicalDeath() {}
VEKString VEKCommand::GetName() const { return VEKString(name_); }
void VEKCommand::SetName(const VEKString& name) { name_ = name.Str(); }
// Defaults for derived commands to override: the activation calls succeed without doing anything,
// while undo and state saving report E_NOTIMPL.
HRESULT VEKCommand::Activate(VEKCommand*, VEKNotification*) { return S_OK; }
HRESULT VEKCommand::Desactivate(VEKCommand*, VEKNotification*) { return S_OK; }
HRESULT VEKCommand::Cancel(VEKCommand*, VEKNotification*) { return S_OK; }
int VEKCommand::AnalyseNotification(VEKCommand*, VEKNotification*) { return 0; }
HRESULT VEKCommand::SendCommandSpecificObject(const char*, VEKNotification*) { return E_NOTIMPL; }
void VEKCommand::SetPrompt(const char*) {}
const char* VEKCommand::GetPrompt() const { return ""; }
const char* VEKCommand::GetStatusPrompt() const { return ""; }
void VEKCommand::BeginCommand() {}
void VEKCommand::EndCommand() {}
void VEKCommand::Reset() {}
HRESULT VEKCommand::UndoCommand() { return E_NOTIMPL; }
int VEKCommand::GetGlobalUndo() const { return 0; }
HRESULT VEKCommand::SaveState() { return E_NOTIMPL; }
HRESULT VEKCommand::RestoreState() { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
VEK_DEFINE_CLASS_METACLASS(VEKFrmWindow, VEKEventSubscriber, "VEKHost")

VEKFrmWindow::VEKFrmWindow(const char* name) : name_(name ? name : "") {}
VEKFrmWindow::~VEKFrmWindow() = default;

const char* VEKFrmWindow::WINDOW_CREATED() { return "VEKFrmWindow_WINDOW_CREATED"; }
const char* VEKFrmWindow::WINDOW_DELETED() { return "VEKFrmWindow_WINDOW_DELETED"; }

void VEKFrmWindow::AddNavigContainer(VEKBaseUnknown* container) {
  if (container) containers_.Append(VEKBaseUnknown_var(container));
}

// Any earlier refusal is removed first, so an interface has at most one entry and the latest
// result wins. A result that is not a failure is replaced: passing S_OK, which is not negative,
// stores E_NOINTERFACE.
void VEKFrmWindow::RefuseInterface(const IID& iid, HRESULT result) {
  AnswerInterface(iid);
  refused_.emplace_back(iid, result < 0 ? result : E_NOINTERFACE);
}

void VEKFrmWindow::AnswerInterface(const IID& iid) {
  refused_.erase(std::remove_if(refused_.begin(), refused_.end(), [&](const auto& r) { return r.first == iid; }),
                 refused_.end());
}

// Refusals are checked first, so they also override the compass interfaces the window would
// otherwise provide. A compass request makes a new object on each call, and other interfaces go to
// the base class.
HRESULT VEKFrmWindow::QueryInterface(const IID& iid, void** out) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKHostState::QueryArrival arrival(out, "QueryInterface");
  if (!out) return E_POINTER;
  for (const auto& r : refused_)
    if (r.first == iid) return r.second;
  if (iid == IID_VEKIPLMCompassBehaviorMngt || iid == IID_VEKIPLMCompassQuadrantsCustomizationMngt) {
    VEKBaseUnknown* compass = VEKHostState::MakeWindowCompass(iid);
    if (!compass) return E_OUTOFMEMORY;
    // The compass object is linked to this window before the caller receives it.
    compass->SetImpl(this);
    *out = compass;
    return S_OK;
  }
  return VEKEventSubscriber::QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------
VEK_DEFINE_CLASS_METACLASS(VEKFrmLayout, VEKEventSubscriber, "VEKHost")

namespace {
VEKFrmLayout* g_currentLayout = nullptr;
}

VEKFrmLayout::VEKFrmLayout() = default;
VEKFrmLayout::~VEKFrmLayout() {
  // Gives back the reference OpenWindow took for each entry still listed.
  for (VEKFrmWindow* w : windows_) w->Release();
}

VEKFrmLayout* VEKFrmLayout::GetCurrentLayout() { return g_currentLayout; }
VEKFrmWindow* VEKFrmLayout::GetCurrentWindow() const { return current_; }

// The new layout is referenced before the old one is released, so setting the current layout again
// cannot destroy it: a count of 1 goes to 2 and back to 1. The global is switched before the
// release, so code run by the old layout's destruction already sees the new value.
void VEKFrmLayout::SetCurrentLayout(VEKFrmLayout* layout) {
  if (layout) layout->AddRef();
  VEKFrmLayout* old = g_currentLayout;
  g_currentLayout = layout;
  if (old) old->Release();
}

namespace {
// The notification is held by a handle: a callback that raises lets it go.
void SendWindowNotification(VEKFrmLayout* layout, const char* name) {
  const VEKBaseUnknown_var notification = VEKBaseUnknown_var::Adopt(new VEKNotification);
  layout->DispatchCallbacks(name, static_cast<VEKNotification*>(notification.GetPointer()));
}
}  // namespace

void VEKFrmLayout::OpenWindow(VEKFrmWindow* window) {
  if (!window) return;
  // A handler may drop the last outside reference to the layout, for example by changing the
  // current layout; this handle keeps it alive until the method ends.
  VEKBaseUnknown_var self(this);
  window->AddRef();
  windows_.push_back(window);
  // Set before the notification goes out, so WINDOW_CREATED handlers already find the window
  // listed and current.
  current_ = window;
  SendWindowNotification(this, VEKFrmWindow::WINDOW_CREATED());
}

void VEKFrmLayout::CloseWindow(VEKFrmWindow* window) {
  auto it = std::find(windows_.begin(), windows_.end(), window);
  if (it == windows_.end()) return;
  VEKBaseUnknown_var self(this);
  // Sent while the window is still listed and referenced, so handlers can use it.
  SendWindowNotification(this, VEKFrmWindow::WINDOW_DELETED());
  // Handlers may have opened or closed windows, which invalidates the iterator. Searching again
  // also avoids a second release if the window has already been removed.
  it = std::find(windows_.begin(), windows_.end(), window);
  if (it == windows_.end()) return;
  windows_.erase(it);
  // current_ holds no reference of its own, so it must be cleared before the release that may
  // destroy the window.
  if (current_ == window) current_ = nullptr;
  window->Release();
}

// Accepts null or a window in the list; any other window is ignored and the current one stays.
void VEKFrmLayout::SetCurrentWindow(VEKFrmWindow* window) {
  if (!window || std::find(windows_.begin(), windows_.end(), window) != windows_.end()) current_ = window;
}

// ---------------------------------------------------------------------------
VEKApplication* VEKApplication::MainApplication() {
  static VEKApplication* application = new VEKApplication;
  return application;
}

int VEKApplication::Subscribe(int type, VEKCommand* command, void*, VEKTransactionCallback callback) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (!command || !callback) return -1;
  // A repeat for the same type and command reports success but keeps the first callback; the one
  // just passed is not stored.
  for (const auto& s : subscriptions_)
    if (s.type == type && s.command == command) return 0;  // merged with the one it has
  subscriptions_.push_back({type, command, callback, nextSerial_++});
  return 0;
}

int VEKApplication::RemoveSubscribe(int type, VEKCommand* command) {
  auto before = subscriptions_.size();
  subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                      [&](const Subscription& s) { return s.type == type && s.command == command; }),
                       subscriptions_.end());
  return before == subscriptions_.size() ? -1 : 0;
}

// Runs the callbacks of type 1 in subscription order. Other types can be stored and counted but
// are not called here.
void VEKApplication::EndTransaction() {
  std::vector<long> due;
  for (const auto& s : subscriptions_)
    if (s.type == 1) due.push_back(s.serial);
  // Each serial is looked up afresh, so a subscription removed by an earlier callback is skipped
  // and one added during the pass is not called.
  for (long serial : due) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                           [&](const Subscription& s) { return s.serial == serial; });
    if (it == subscriptions_.end()) continue;
    Subscription s = *it;
    s.callback(s.command, s.type, s.command);
  }
}

int VEKApplication::SubscriptionCount(int type) const {
  return static_cast<int>(std::count_if(subscriptions_.begin(), subscriptions_.end(),
                                        [&](const Subscription& s) { return s.type == type; }));
}

// Drops the command's subscriptions of every type; ~VEKCommand relies on this so that
// EndTransaction cannot call with a destroyed command.
void VEKApplication::Forget(VEKCommand* command) {
  subscriptions_.erase(std::remove_if(subscriptions_.begin(), subscriptions_.end(),
                                      [&](const Subscription& s) { return s.command == command; }),
                       subscriptions_.end());
}

// ---------------------------------------------------------------------------
VEK_DEFINE_INTERFACE_METACLASS(VEKIRefreshEvents, VEKBaseUnknown, IID_VEKIRefreshEvents)

namespace {
const IID kNotifWithObjectsId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x04}};

// Small object handed out by VEKSession::QueryInterface, telling a client which name to register
// under to receive Refresh.
class VEKSessionRefreshEvents : public VEKIRefreshEvents {
public:
  const char* GetRefreshEventName() override { return VEKSession::RefreshEventName(); }
};

VEKSession* g_session = nullptr;
}  // namespace

VEK_DEFINE_INTERFACE_METACLASS(VEKNotifWithObjects, VEKNotification, kNotifWithObjectsId)

VEKNotifWithObjects::VEKNotifWithObjects(const VEKListValVEKBaseUnknown_var& objects) : objects_(objects) {}

HRESULT VEKNotifWithObjects::getListObjects(VEKListValVEKBaseUnknown_var& objects) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // These lists count from 1. Objects are appended without clearing the caller's list, so a list
  // of 2 that receives 3 ends with 5.
  for (int i = 1; i <= objects_.Size(); ++i) objects.Append(objects_[i]);
  return S_OK;
}

VEK_DEFINE_CLASS_METACLASS(VEKSession, VEKEventSubscriber, "VEKHost")

VEKSession* VEKSession::GetPtrSession() { return g_session; }

// Creates the session on first use and returns the same one until Close. The creation reference
// belongs to g_session and none is added for the caller.
VEKSession* VEKSession::Open() {
  if (!g_session) g_session = new VEKSession;
  return g_session;
}

void VEKSession::Close() {
  VEKSession* session = g_session;
  // Cleared before the release, so code run by the session's destruction gets null from
  // GetPtrSession rather than a dying object.
  g_session = nullptr;
  if (session) session->Release();
}

const char* VEKSession::RefreshEventName() { return "VEKSession_REFRESH"; }

HRESULT VEKSession::QueryInterface(const IID& iid, void** out) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKHostState::QueryArrival arrival(out, "QueryInterface");
  if (!out) return E_POINTER;
  if (iid == IID_VEKIRefreshEvents) {
    // The session can be set to deny the refresh interface; this is tested before anything is
    // allocated.
    if (!answersRefresh_) return E_NOINTERFACE;
    VEKBaseUnknown* events = new VEKSessionRefreshEvents;
    if (!events) return E_OUTOFMEMORY;
    events->SetImpl(this);
    *out = static_cast<VEKIRefreshEvents*>(static_cast<VEKSessionRefreshEvents*>(events));
    return S_OK;
  }
  return VEKEventSubscriber::QueryInterface(iid, out);
}

void VEKSession::Refresh(const VEKListValVEKBaseUnknown_var& objects) {
  // Keeps the session alive if a handler closes it during the dispatch.
  VEKBaseUnknown_var self(this);
  const VEKBaseUnknown_var notification = VEKBaseUnknown_var::Adopt(new VEKNotifWithObjects(objects));
  // The notification allocator can return null, in which case no handler is called.
  if (!notification) return;
  DispatchCallbacks(RefreshEventName(), static_cast<VEKNotifWithObjects*>(notification.GetPointer()));
}

// ---------------------------------------------------------------------------
namespace {
const IID kLockUnlockId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x05}};
VEKNavEventManager* g_eventManager = nullptr;
// Separates a manager that is unavailable from one not created yet: Instance creates one only
// while this is true.
bool g_eventManagerPresent = true;
}  // namespace

VEK_DEFINE_INTERFACE_METACLASS(VEKDRUNavLockUnlockNotification, VEKNotification, kLockUnlockId)

VEKDRUNavLockUnlockNotification::VEKDRUNavLockUnlockNotification(const VEKListPtrVEKIPLMComponent& components,
                                                                 int operation, const VEKUnicodeString& user)
    : components_(components), operation_(operation), user_(user) {
  // The list stores plain pointers, so the notification takes a reference on each non-null
  // component, and its destructor releases the same ones. components_ must therefore not change in
  // between.
  for (int i = 1; i <= components_.Size(); ++i)
    if (components_[i]) components_[i]->AddRef();
}

VEKDRUNavLockUnlockNotification::~VEKDRUNavLockUnlockNotification() {
  for (int i = 1; i <= components_.Size(); ++i)
    if (components_[i]) components_[i]->Release();
}

HRESULT VEKDRUNavLockUnlockNotification::ListObjects(VEKListPtrVEKIPLMComponent& components) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // A failure set in listResult_ is returned before the caller's list is touched.
  if (listResult_ < 0) return listResult_;
  // No reference is added for the caller, so the pointers are covered by the notification's own
  // references only while it lives.
  for (int i = 1; i <= components_.Size(); ++i) components.Append(components_[i]);
  return S_OK;
}

VEK_DEFINE_CLASS_METACLASS(VEKNavEventManager, VEKEventSubscriber, "VEKHost")

void VEKNavEventManager::SetPresent(bool present) {
  g_eventManagerPresent = present;
  if (!present && g_eventManager) {
    VEKNavEventManager* manager = g_eventManager;
    // The global is cleared before the release so that nothing run by the manager's destruction
    // can fetch it through Instance.
    g_eventManager = nullptr;
    manager->Release();
  }
}

// Creates the manager on demand and returns null while it is marked absent. The caller gets a
// borrowed pointer; GetEventManager adds the reference for outside users.
VEKNavEventManager* VEKNavEventManager::Instance() {
  if (g_eventManagerPresent && !g_eventManager) g_eventManager = new VEKNavEventManager;
  return g_eventManager;
}

void VEKNavEventManager::Publish(VEKNotification* notification, const char* name) {
  VEKBaseUnknown_var self(this);
  // Without a name the notification goes out under the lock/unlock class name, so subscribers must
  // have registered with that same string.
  DispatchCallbacks(name ? name : VEKDRUNavLockUnlockNotification::ClassName(), notification);
}

HRESULT VEKDRUNavGenericServices::GetEventManager(VEKEventSubscriber** manager) {
  if (!manager) return E_POINTER;
  VEKHostState::CheckOutArrivesNull(*manager, "GetEventManager");
  VEKNavEventManager* instance = VEKNavEventManager::Instance();
  if (!instance) return E_FAIL;
  // The caller receives its own reference and must release it, independent of the one held by
  // g_eventManager.
  instance->AddRef();
  *manager = instance;
  return S_OK;
}

// ---------------------------------------------------------------------------
void VEKHostTesting::ResetFrame() {
  VEKFrmLayout::SetCurrentLayout(nullptr);
  VEKSession::Close();
  // Marking the manager absent drops the existing one; marking it present again then lets Instance
  // build a fresh one.
  VEKNavEventManager::SetPresent(false);
  VEKNavEventManager::SetPresent(true);
  VEKNavEventManager::Instance();
  VEKPLMSpaceServices::SetAvailable(true);
  VEKApplication::MainApplication()->RemoveAllSubscriptions();
  VEKHostState::SetRedrawListenerImpl(nullptr);
  VEKHostState::ClearSubscriberCallbacksRemovals();
}

// nextSerial_ is left alone, so a serial collected by an EndTransaction still in progress cannot
// match a subscription added after the clear.
void VEKApplication::RemoveAllSubscriptions() { subscriptions_.clear(); }
