// Commands and their delayed destruction.
#include "VEKApplicationFrame.h"

#include <string>

#include "VEKHostAccess.h"
#include "VEKHostInternal.h"

namespace {
// Gives commands a base whose handlers do nothing, and ties a command's lifetime to records held
// in VEKHostState. Construction enters the command there, and a request for delayed destruction
// queues it. The destructor withdraws it from both, and from the main application.
const IID kCommandId = {0x5D1C0E71, 0x9B8A, 0x4C55, {0x8E, 0x10, 0x22, 0x00, 0x00, 0x00, 0x00, 0x03}};
}  // namespace

VEK_DEFINE_INTERFACE_METACLASS(VEKCommand, VEKEventSubscriber, kCommandId)

// The parent is not kept, only recorded as a number with the name given
// (VEKHostTesting::ConstructedWith).
VEKCommand::VEKCommand(VEKCommand* parent, VEKString* name) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (name) name_ = name->Str();
  VEKHostState::RecordCommandConstruction(this, parent, name);
}

VEKCommand::~VEKCommand() {
  // These records know the command by its address, which a later object may reuse, so the entries
  // must go before the storage does.
  VEKHostState::ForgetCommandConstruction(this);
  VEKHostState::Access::Forget(VEKApplication::MainApplication(), this);
  VEKHostState::ForgetDelayedDestruction(this);
}

void* VEKCommand::GetCallbackManager() { return VEKEventSubscriber::GetCallbackManager(); }
void VEKCommand::RequestDelayedDestruction() {
  // The flag is not cleared afterwards, so a second request returns before it reaches the queue.
  if (destructionRequested_) return;
  destructionRequested_ = true;
  VEKHostState::QueueDelayedDestruction(this);
}
void VEKCommand::LogicalDeath() {}
VEKString VEKCommand::GetName() const { return VEKString(name_); }
void VEKCommand::SetName(const VEKString& name) { name_ = name.Str(); }
HRESULT VEKCommand::Activate(VEKCommand*, VEKNotification*) { return S_OK; }
HRESULT VEKCommand::Desactivate(VEKCommand*, VEKNotification*) { return S_OK; }
HRESULT VEKCommand::Cancel(VEKCommand*, VEKNotification*) { return S_OK; }
int VEKCommand::AnalyseNotification(VEKCommand*, VEKNotification*) { return 0; }
// E_NOTIMPL is negative, so VEKFailed holds for this answer, unlike the S_OK of Activate,
// Desactivate and Cancel.
HRESULT VEKCommand::SendCommandSpecificObject(const char*, VEKNotification*) { return E_NOTIMPL; }
void VEKCommand::SetPrompt(const char*) {}
// SetPrompt drops its text, so this stays empty whatever was set.
const char* VEKCommand::GetPrompt() const { return ""; }
const char* VEKCommand::GetStatusPrompt() const { return ""; }
void VEKCommand::BeginCommand() {}
void VEKCommand::EndCommand() {}
void VEKCommand::Reset() {}
HRESULT VEKCommand::UndoCommand() { return E_NOTIMPL; }
int VEKCommand::GetGlobalUndo() const { return 0; }
HRESULT VEKCommand::SaveState() { return E_NOTIMPL; }
HRESULT VEKCommand::RestoreState() { return E_NOTIMPL; }
