#include "VEKPLMLockCacheServices.h"

#include <cstring>

#include "LockCacheEntry.h"
#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "VEKPLMServices.h"
#include "VEKSystem.h"

namespace {

// Registers CacheCleanup once, with the first of the service or the table:
// a service made by a read that no write followed is destroyed at exit too.
// Whether it is registered now; one the host refused is asked for again by
// the next call.
bool RegisterCleanupOnce(int (*cleanup)(int)) {
  if (!g_bLockCacheExitRegistered && VEKCallOnExit(cleanup, 3) >= 0) g_bLockCacheExitRegistered = 1;
  return g_bLockCacheExitRegistered != 0;
}

void FreeRecord(LockCacheEntry* record) {
  record->Clear();
  delete record;
}

// Removes and frees the record that stands for the component, if any.
void ForgetRecord(VEKHashTable& table, VEKBaseUnknown* implementation) {
  LockCacheEntry probe(LockCacheEntry::Probe{}, implementation);
  if (auto* old = static_cast<LockCacheEntry*>(table.Locate(&probe))) {
    table.Remove(old);
    FreeRecord(old);
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// The cache store.

long VEKPLMLockCacheServices::getCacheValue(VEKBaseUnknown* object, VEKUnicodeString& lockUser,
                                            VEKUnicodeString& lockStatus) {
  // Looked up once per process, thread-safely; only whether it is set counts.
  static const char* const noReserveCache = VEKGetEnv("PSD_NO_RESERVE_CACHE");
  if (noReserveCache) return E_FAIL;
  // While the host exits nothing is to be made again.
  if (g_bLockCacheCleanedUp) return E_FAIL;

  g_bLockCacheActive = 1;
  if (!g_pLockCacheServices) {
    // Null when it cannot be had: retried next read. Held by a handle until
    // the exit handler that destroys it is registered: a raise on the way
    // destroys it again.
    VEKBaseUnknown_var made = VEKBaseUnknown_var::Adopt(new VEKPLMLockCacheServices);
    if (made) {
      // Kept also when the host refuses the handler: the write that makes
      // the table asks for it again, and makes no table without it.
      RegisterCleanupOnce(CacheCleanup);
      g_pLockCacheServices = static_cast<VEKPLMLockCacheServices*>(made.Detach());
    }
  }
  if (!object || !g_pLockCacheTable) return E_FAIL;

  // A local probe with no user: a read allocates nothing in the module.
  LockCacheEntry probe(LockCacheEntry::Probe{}, object->GetImpl(0));
  const auto* record = static_cast<const LockCacheEntry*>(g_pLockCacheTable->hashTable.Locate(&probe));
  if (!record) return E_FAIL;
  const LockStatusTexts& texts = HeldLockStatusTexts();
  if (record->user) {
    lockStatus = texts.locked;
    lockUser = *record->user;
  } else {
    lockStatus = texts.unlocked;
  }
  return 0;
}

namespace {
// The table, made on the first write while the cache is active. It is the
// cache's once the exit handler that deletes it is registered: a raise on
// the way deletes it again, and so does a host that refuses the handler
// (nothing would free the table and give back its records' references at
// exit), so a table exists only while its handler is registered. Either way
// the write fails and the next one tries both again.
bool EnsureTable(int (*cleanup)(int)) {
  if (g_pLockCacheTable) return true;
  if (!g_bLockCacheActive) return false;  // nothing is recorded before the first read
  VEKModuleMemory::Owner<LockCacheTable> table(new LockCacheTable);
  if (!table || !RegisterCleanupOnce(cleanup)) return false;
  g_pLockCacheTable = table.release();
  return true;
}
}  // namespace

long VEKPLMLockCacheServices::setOrResetValues(const VEKListPtrVEKIPLMComponent& components,
                                               const VEKListValVEKUnicodeString& lockUsers,
                                               const VEKListValVEKUnicodeString& lockStatuses, unsigned char set) {
  if (g_bLockCacheCleanedUp || !EnsureTable(CacheCleanup)) return E_FAIL;
  const int n = components.Size();
  if (lockUsers.Size() != n || lockStatuses.Size() != n) return E_FAIL;

  VEKHashTable& table = g_pLockCacheTable->hashTable;
  for (int i = 1; i <= n; ++i) {
    VEKIPLMComponent* component = components[i];
    if (!component) continue;
    VEKBaseUnknown* implementation = component->GetImpl(0);
    // The old record goes first, found through a local probe: a reset then
    // needs no memory at all, and a record that cannot be made leaves the
    // component unknown rather than answering the status it was to replace.
    ForgetRecord(table, implementation);
    if (!set) continue;
    // Held until the table takes it; freed when it is refused (it would be
    // lost) or a host call raises.
    VEKModuleMemory::Owner<LockCacheEntry> record(new LockCacheEntry(implementation, lockUsers[i], lockStatuses[i]));
    if (!record) continue;
    // A lock whose user could not be copied would read "not locked": the
    // component is left unknown instead, so callers ask elsewhere.
    if (!record->user && lockStatuses[i].Compare("true")) continue;
    if (table.Insert(record.get())) record.release();
  }
  return 0;
}

long VEKPLMLockCacheServices::setValues(const VEKListPtrVEKIPLMComponent& components,
                                        const VEKListValVEKUnicodeString& lockUsers,
                                        const VEKListValVEKUnicodeString& lockStatuses) {
  return setOrResetValues(components, lockUsers, lockStatuses, 1);
}

unsigned char VEKPLMLockCacheServices::isLockCacheActive() { return g_bLockCacheActive; }

int VEKPLMLockCacheServices::CacheCleanup(int) {
  if (g_bLockCacheCleanedUp) return 0;
  g_bLockCacheCleanedUp = 1;
  if (g_pLockCacheTable) {
    g_pLockCacheTable->EmptyLockCacheTable();
    delete g_pLockCacheTable;
  }
  g_pLockCacheTable = nullptr;
  ForgetLockNotification();
  if (g_pLockCacheServices) g_pLockCacheServices->RequestDelayedDestruction();
  return 0;
}

// ---------------------------------------------------------------------------
// The class as a host command.

VEKMetaClass* VEKPLMLockCacheServices::meta_object = nullptr;

namespace {
const char kClassName[] = "VEKPLMLockCacheServices";
const IID kNoClassId{};  // answered while the metaclass cannot be made
}  // namespace

VEKMetaClass* VEKPLMLockCacheServices::MetaObject() {
  // Null when the host cannot allocate it; a later call tries again.
  if (!meta_object)
    meta_object = fct_RetrieveMetaObject(kClassName, VEKTypeOfClass_Implementation, VEKCommand::MetaObject(), "VEKNull",
                                         "VEKCompassNavigator", sizeof(VEKPLMLockCacheServices));
  return meta_object;
}

// Until its own metaclass can be made the service describes itself as its base.
VEKMetaClass* VEKPLMLockCacheServices::GetMetaObject() const {
  VEKMetaClass* meta = MetaObject();
  return meta ? meta : VEKCommand::MetaObject();
}

const IID& VEKPLMLockCacheServices::ClassId() {
  VEKMetaClass* meta = MetaObject();
  return meta ? meta->GetClassId() : kNoClassId;
}

const char* VEKPLMLockCacheServices::ClassName() {
  VEKMetaClass* meta = MetaObject();
  return meta ? meta->GetName() : kClassName;
}

const char* VEKPLMLockCacheServices::IsA() const { return ClassName(); }

int VEKPLMLockCacheServices::IsAKindOf(const char* className) const {
  if (VEKMetaClass* meta = MetaObject()) return meta->IsAKindOf(className);
  if (className && std::strcmp(className, kClassName) == 0) return 1;
  return VEKCommand::MetaObject()->IsAKindOf(className);
}

VEKBaseUnknown* VEKPLMLockCacheServices::CreateItself() { return nullptr; }

// What the host hands out is held by handles while the callbacks are added:
// a raise gives it back (and the host's base class ends the callbacks made).
VEKPLMLockCacheServices::VEKPLMLockCacheServices() : VEKCommand(nullptr, nullptr) {
  VEKEventSubscriber* manager = nullptr;
  VEKDRUNavGenericServices::GetEventManager(&manager);
  if (manager) {
    const VEKBaseUnknown_var held = VEKBaseUnknown_var::Adopt(manager);
    ::AddCallback(this, manager, VEKDRUNavLockUnlockNotification::ClassName(),
                  static_cast<VEKSubscriberMethod>(&VEKPLMLockCacheServices::OnLockUnlockCB), nullptr);
  }
  // The host makes no callback on a null layout.
  ::AddCallback(this, VEKFrmLayout::GetCurrentLayout(), VEKFrmWindow::WINDOW_CREATED(),
                static_cast<VEKSubscriberMethod>(&VEKPLMLockCacheServices::onNewWindow), nullptr);
  ::AddCallback(this, VEKFrmLayout::GetCurrentLayout(), VEKFrmWindow::WINDOW_DELETED(),
                static_cast<VEKSubscriberMethod>(&VEKPLMLockCacheServices::onNewWindow), nullptr);

  if (VEKSession* session = VEKSession::GetPtrSession()) {
    void* out = nullptr;
    if (session->QueryInterface(VEKIRefreshEvents::ClassId(), &out) >= 0 && out) {
      const VEKTypedVar<VEKIRefreshEvents> refresh =
          VEKTypedVar<VEKIRefreshEvents>::Adopt(static_cast<VEKIRefreshEvents*>(out));
      ::AddCallback(this, session, refresh->GetRefreshEventName(),
                    static_cast<VEKSubscriberMethod>(&VEKPLMLockCacheServices::OnRefreshCB), nullptr);
    }
  }
}

VEKPLMLockCacheServices::~VEKPLMLockCacheServices() {
  VEKEventSubscriber* manager = nullptr;
  VEKDRUNavGenericServices::GetEventManager(&manager);
  if (manager) {
    ::RemoveSubscriberCallbacks(this, manager);
    manager->Release();
  }
  // No dangling pointer once the host has destroyed the service.
  if (g_pLockCacheServices == this) g_pLockCacheServices = nullptr;
}

// ---------------------------------------------------------------------------
// Notifications.

void VEKPLMLockCacheServices::OnLockUnlockCB(const char*, void*, VEKNotification* notification, void*, long) {
  // After the exit clean-up no reference may be taken: nothing would give it back.
  if (!notification || g_bLockCacheCleanedUp) return;
  // The remembered one is held, so an equal address is the same notification
  // delivered again, never a new one in recycled storage.
  if (notification == g_pLastLockNotification) return;
  RememberLockNotification(notification);

  // Only the exact class: one derived from it is not a lock or unlock.
  VEKUnicodeString actual(notification->IsA());
  VEKUnicodeString expected(VEKDRUNavLockUnlockNotification::ClassName());
  if (std::strcmp(actual.ConvertToChar(), expected.ConvertToChar()) != 0) return;
  auto* lockUnlock = dynamic_cast<VEKDRUNavLockUnlockNotification*>(notification);
  if (!lockUnlock) return;

  VEKListPtrVEKIPLMComponent components;
  if (lockUnlock->ListObjects(components) < 0 || components.Size() == 0) return;
  const VEKUnicodeString status(lockUnlock->GetOperation() ? "true" : "false");
  const VEKUnicodeString user = lockUnlock->getLockUserId();
  VEKListValVEKUnicodeString users;
  VEKListValVEKUnicodeString statuses;
  for (int i = 1; i <= components.Size(); ++i) {
    users.Append(user);
    statuses.Append(status);
  }
  setOrResetValues(components, users, statuses, 1);
}

void VEKPLMLockCacheServices::OnRefreshCB(const char*, void*, VEKNotification* notification, void*, long) {
  if (!notification || !notification->IsAKindOf(VEKNotifWithObjects::ClassName())) return;
  auto* withObjects = dynamic_cast<VEKNotifWithObjects*>(notification);
  if (!withObjects) return;
  VEKListValVEKBaseUnknown_var objects;
  withObjects->getListObjects(objects);
  if (objects.Size() < 1) return;

  // The listed interfaces are released when the handler ends, also by a raise.
  struct ReleasedAtEnd {
    VEKListPtrVEKIPLMComponent list;
    ~ReleasedAtEnd() {
      for (int i = 1; i <= list.Size(); ++i)
        if (list[i]) list[i]->Release();
    }
  } components;
  VEKListValVEKUnicodeString users;
  VEKListValVEKUnicodeString statuses;
  for (int i = 1; i <= objects.Size(); ++i) {
    VEKBaseUnknown_var object = objects[i];
    if (!object) continue;
    // The place is made before the query, so that what it hands out is held
    // at once; a component that does not answer leaves no place.
    components.list.Append(nullptr);
    void* out = nullptr;
    if (object->QueryInterface(IID_VEKIPLMComponent, &out) < 0 || !out) {
      components.list.RemovePosition(components.list.Size());
      continue;
    }
    components.list[components.list.Size()] = static_cast<VEKIPLMComponent*>(out);
    users.Append(VEKUnicodeString());
    statuses.Append(VEKUnicodeString());
  }
  setOrResetValues(components.list, users, statuses, 0);
}

void VEKPLMLockCacheServices::onNewWindow(const char*, void*, VEKNotification*, void*, long) {
  // Without a table there is nothing to purge.
  if (!g_pLockCacheTable) return;
  if (VEKApplication* application = VEKApplication::MainApplication())
    application->Subscribe(1, this, nullptr, &VEKPLMLockCacheServices::onTransactionCB);
}

void VEKPLMLockCacheServices::onTransactionCB(VEKCommand* command, int, VEKCommand*) {
  if (auto* service = dynamic_cast<VEKPLMLockCacheServices*>(command)) service->onTransactionEnd();
}

void VEKPLMLockCacheServices::onTransactionEnd() {
  // One subscription serves one transaction end.
  if (VEKApplication* application = VEKApplication::MainApplication()) application->RemoveSubscribe(1, this);
  if (!g_pLockCacheTable) return;
  VEKIPLMSpace* out = nullptr;
  const HRESULT hr = VEKPLMSpaceServices::GetResolutionSpace(out, 0, VEKPLMSpaceServices::Vek3DSpace);
  // Held by a handle: a Resolve that raises gives it back.
  const VEKTypedVar<VEKIPLMSpace> space = VEKTypedVar<VEKIPLMSpace>::Adopt(out);
  if (hr < 0 || !space) return;

  // The host table's cursor survives removing the element it just returned.
  VEKHashTable& table = g_pLockCacheTable->hashTable;
  int first = 1;
  int second = 0;
  while (auto* record = static_cast<LockCacheEntry*>(table.Next(first, second))) {
    void* found = nullptr;
    if (record->identificator) space->Resolve(record->identificator, CLSID_VEKBaseUnknown, &found);
    if (found) {
      static_cast<VEKBaseUnknown*>(found)->Release();
      continue;
    }
    table.Remove(record);
    FreeRecord(record);
  }
}
