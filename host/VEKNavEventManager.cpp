// The navigation event manager, its lock/unlock notifications and the services
// that hand it out.
#include "VEKApplicationFrame.h"

#include "VEKHostAccess.h"
#include "VEKHostInternal.h"
#include "VEKPLMServices.h"

namespace {
const IID kLockUnlockId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x05}};
VEKNavEventManager* g_eventManager = nullptr;
bool g_eventManagerPresent = true;
}  // namespace

VEK_DEFINE_INTERFACE_METACLASS(VEKDRUNavLockUnlockNotification, VEKNotification, kLockUnlockId)

VEKDRUNavLockUnlockNotification::VEKDRUNavLockUnlockNotification(const VEKListPtrVEKIPLMComponent& components,
                                                                 int operation, const VEKUnicodeString& user)
    : components_(components), operation_(operation), user_(user) {
  // The lists count from 1. Each non-null component gets a reference here, so it outlives the
  // notification even if its other holders let go; the destructor gives back exactly these.
  for (int i = 1; i <= components_.Size(); ++i)
    if (components_[i]) components_[i]->AddRef();
}

VEKDRUNavLockUnlockNotification::~VEKDRUNavLockUnlockNotification() {
  for (int i = 1; i <= components_.Size(); ++i)
    if (components_[i]) components_[i]->Release();
}

HRESULT VEKDRUNavLockUnlockNotification::ListObjects(VEKListPtrVEKIPLMComponent& components) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // A harsh host: a failure may leave the list filled all the same; a
  // caller must not use it.
  for (int i = 1; i <= components_.Size(); ++i) components.Append(components_[i]);
  return listResult_;
}

VEK_DEFINE_CLASS_METACLASS(VEKNavEventManager, VEKEventSubscriber, "VEKHost")

void VEKNavEventManager::SetPresent(bool present) {
  g_eventManagerPresent = present;
  if (!present && g_eventManager) {
    // The global is cleared before the Release, so code run by the manager's destruction finds no
    // manager instead of a dying one.
    VEKNavEventManager* manager = g_eventManager;
    g_eventManager = nullptr;
    manager->Release();
  }
}

// The global keeps the reference the manager was made with, and the caller gets a plain pointer
// without one. After SetPresent(false) the answer is null; after SetPresent(true) the next call
// makes a new manager.
VEKNavEventManager* VEKNavEventManager::Instance() {
  if (g_eventManagerPresent && !g_eventManager) g_eventManager = new VEKNavEventManager;
  return g_eventManager;
}

void VEKNavEventManager::Publish(VEKNotification* notification, const char* name) {
  // Holds the manager through the dispatch, since a callback may drop the last other reference to
  // it.
  VEKBaseUnknown_var self(this);
  VEKHostState::Access::Dispatch(this, name ? name : VEKDRUNavLockUnlockNotification::ClassName(), notification);
}

HRESULT VEKDRUNavGenericServices::GetEventManager(VEKEventSubscriber** manager) {
  if (!manager) return E_POINTER;
  VEKHostState::CheckOutArrivesNull(*manager, "GetEventManager");
  HRESULT chosen = S_OK;
  bool handOut = false;
  const bool choice = VEKHostState::ChosenCallResult(VEKHostTesting::HostCall::GetEventManager, chosen, handOut);
  if (choice && chosen < 0) return chosen;
  VEKNavEventManager* instance = VEKNavEventManager::Instance();
  if (!instance) return choice ? chosen : E_FAIL;
  instance->AddRef();
  *manager = instance;
  return chosen;
}
