// The PLM session and its refresh events.
#include "VEKApplicationFrame.h"

#include "VEKHostAccess.h"
#include "VEKHostInternal.h"

const IID IID_VEKIRefreshEvents = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x21, 0x00, 0x00, 0x00, 0x00, 0x01}};

VEK_DEFINE_INTERFACE_METACLASS(VEKIRefreshEvents, VEKBaseUnknown, IID_VEKIRefreshEvents)

namespace {
// Carries no state of its own: VEKSession::QueryInterface makes a new one for each query it
// answers and ties it to the session with SetImpl.
class VEKSessionRefreshEvents : public VEKIRefreshEvents {
public:
  const char* GetRefreshEventName() override { return VEKHostState::Access::RefreshEventName(); }
};

// Null while no session is open; otherwise it carries the reference that Close gives up.
VEKSession* g_session = nullptr;
}  // namespace

VEK_DEFINE_CLASS_METACLASS(VEKSession, VEKEventSubscriber, "VEKHost")

VEKSession* VEKSession::GetPtrSession() { return g_session; }

VEKSession* VEKSession::Open() {
  if (!g_session) g_session = new VEKSession;
  return g_session;
}

void VEKSession::Close() {
  VEKSession* session = g_session;
  // Cleared before the Release, so that code run by the session's destruction finds no session
  // through GetPtrSession instead of one half destroyed.
  g_session = nullptr;
  if (session) session->Release();
}

const char* VEKSession::RefreshEventName() { return "VEKSession_REFRESH"; }

HRESULT VEKSession::QueryInterface(const IID& iid, void** out) {
  if (!(iid == IID_VEKIRefreshEvents)) return VEKEventSubscriber::QueryInterface(iid, out);
  const auto answer = [&]() -> HRESULT {
    VEKHostCall call(VEKHostRaise::OutOfMemory);
    VEKHostState::QueryArrival arrival(out, "QueryInterface");
    if (!out) return E_POINTER;
    if (!answersRefresh_) return E_NOINTERFACE;
    VEKBaseUnknown* events = new VEKSessionRefreshEvents;
    if (!events) return E_OUTOFMEMORY;
    events->SetImpl(this);
    *out = static_cast<VEKIRefreshEvents*>(static_cast<VEKSessionRefreshEvents*>(events));
    return S_OK;
  };
  return VEKHostState::ChosenQueryResult(this, iid, out, answer());
}

void VEKSession::Refresh(const VEKListValVEKBaseUnknown_var& objects) {
  // A callback may call Close, which releases the session's own reference; this handle is there
  // for the length of the dispatch.
  VEKBaseUnknown_var self(this);
  const VEKBaseUnknown_var notification = VEKBaseUnknown_var::Adopt(new VEKNotifWithObjects(objects));
  if (!notification) return;
  VEKHostState::Access::Dispatch(this, RefreshEventName(),
                                 static_cast<VEKNotifWithObjects*>(notification.GetPointer()));
}
