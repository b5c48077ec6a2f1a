#include "VEKHostTesting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "VEKApplicationFrame.h"
#include "VEKHostAccess.h"
#include "VEKHostInternal.h"
#include "VEKObjectModel.h"
#include "VEKPLMServices.h"
#include "VEKStrings.h"

namespace VEKHostState {

long liveComponents = 0;

namespace {
long allocations = 0;
long heldBlocks = 0;
long failAt = 0;  // allocation number that fails; 0 for none
// Offered to the next request that fits, and null again once taken.
void* placedStorage = nullptr;
std::size_t placedSize = 0;
std::vector<void*> placedBlocks;  // storage lent by tests: never freed here
std::function<void(VEKBaseUnknown*)> redrawListener;

std::vector<VEKBaseUnknown*>& Delayed() {
  static std::vector<VEKBaseUnknown*> delayed;
  return delayed;
}

std::vector<std::string>& Faults() {
  // Allocated and never deleted, so that a component destroyed during static destruction can still
  // log a fault.
  static auto* faults = new std::vector<std::string>;
  return *faults;
}
std::vector<VEKHostTesting::CallbacksRemoval>& Removals() {
  // Never deleted, for the same reason as the fault log.
  static auto* removals = new std::vector<VEKHostTesting::CallbacksRemoval>;
  return *removals;
}

// The raise seam: calls counted since it was armed, the one that raises.
long countedCalls = 0;
long raiseAt = 0;
bool raised = false;
int callDepth = 0;  // host calls being served
}  // namespace

void Fault(const std::string& what) {
  std::fprintf(stderr, "host fault: %s\n", what.c_str());
  Faults().push_back(what);
}

void Poison(void* block, std::size_t size) noexcept {
  if (block) std::memset(block, VEKHostTesting::kPoisonByte, size);
}

void RecordSubscriberCallbacksRemoval(const void* subscriber, const void* publisher) {
  Removals().push_back({subscriber, publisher});
}

// Returns null on failure instead of throwing, so callers have to test the result. An attempt that
// fails still counts as an allocation.
void* AllocateComponent(std::size_t size) noexcept {
  ++allocations;
  if (failAt != 0 && allocations == failAt) {
    // Disarmed as it fires, so that just one allocation fails.
    failAt = 0;
    return nullptr;
  }
  // A request larger than the lent storage goes to the heap and leaves the offer standing for a
  // later, smaller one.
  if (placedStorage && size <= placedSize) {
    void* block = placedStorage;
    placedStorage = nullptr;
    placedBlocks.push_back(block);
    ++heldBlocks;
    return block;
  }
  // malloc(0) may return null, which a caller would take for being out of memory.
  void* block = std::malloc(size ? size : 1);
  if (block) ++heldBlocks;
  return block;
}

void FreeComponent(void* block, std::size_t size) noexcept {
  if (!block) return;
  --heldBlocks;
  Poison(block, size);
  for (auto it = placedBlocks.begin(); it != placedBlocks.end(); ++it)
    if (*it == block) {
      placedBlocks.erase(it);
      PlacedStorageFreed(block);
      return;
    }
  std::free(block);
}

void NotifyRedraw(VEKBaseUnknown* object) {
  if (redrawListener) redrawListener(object);
}

void QueueDelayedDestruction(VEKBaseUnknown* command) { Delayed().push_back(command); }

void ForgetDelayedDestruction(VEKBaseUnknown* command) {
  auto& delayed = Delayed();
  // Removes every entry for the command, duplicates included, so that RunDelayed cannot release it
  // through a stale pointer. erase returns the next position, which is why the iterator advances
  // only when nothing was erased.
  for (auto it = delayed.begin(); it != delayed.end();) it = *it == command ? delayed.erase(it) : it + 1;
}

void SetRedrawListenerImpl(std::function<void(VEKBaseUnknown*)> listener) { redrawListener = std::move(listener); }
int PendingDelayed() { return static_cast<int>(Delayed().size()); }

// Releases commands in the order they were queued, including those queued while it runs, and
// returns how many it released.
int RunDelayed() {
  int ran = 0;
  while (!Delayed().empty()) {
    VEKBaseUnknown* command = Delayed().front();
    // Taken off the queue before the Release, which may run code that queues or forgets commands
    // and so changes the vector.
    Delayed().erase(Delayed().begin());
    command->Release();  // the creator's reference
    ++ran;
  }
  return ran;
}

void ArmFailure(long n) { failAt = n > 0 ? allocations + n : 0; }
long Allocations() { return allocations; }
void Place(void* storage, std::size_t size) {
  placedStorage = storage;
  placedSize = size;
}
void* PendingPlacement() { return placedStorage; }

}  // namespace VEKHostState

long VEKHostTesting::LiveComponents() { return VEKHostState::liveComponents; }
long VEKHostTesting::ComponentAllocations() { return VEKHostState::Allocations(); }
long VEKHostTesting::HostHeapBlocks() { return VEKHostState::heldBlocks; }
void VEKHostTesting::FailComponentAllocation(long n) { VEKHostState::ArmFailure(n); }
void VEKHostTesting::PlaceNextComponentAt(void* storage, std::size_t size) { VEKHostState::Place(storage, size); }
int VEKHostTesting::RunDelayedDestructions() { return VEKHostState::RunDelayed(); }
int VEKHostTesting::PendingDelayedDestructions() { return VEKHostState::PendingDelayed(); }
void VEKHostTesting::SetRedrawListener(std::function<void(VEKBaseUnknown*)> listener) {
  VEKHostState::SetRedrawListenerImpl(std::move(listener));
}

const std::vector<std::string>& VEKHostTesting::HostFaults() { return VEKHostState::Faults(); }
void VEKHostTesting::ClearHostFaults() { VEKHostState::Faults().clear(); }
const std::vector<VEKHostTesting::CallbacksRemoval>& VEKHostTesting::SubscriberCallbacksRemovals() {
  return VEKHostState::Removals();
}
void VEKHostState::ClearSubscriberCallbacksRemovals() { Removals().clear(); }

// ---------------------------------------------------------------------------
bool g_vekCountHostCalls = false;

// Restarts the count and arms the k-th outermost call. Call it with no counted host call open: the
// depth is reset here, and the Leave of an open guard would take it below zero.
void VEKHostTesting::RaiseAtHostCall(long k) {
  using namespace VEKHostState;
  countedCalls = 0;
  raiseAt = k;
  raised = false;
  callDepth = 0;
  g_vekCountHostCalls = k > 0;
}
// Arming with a k too large to be reached gives a run that only counts, and this then tells how
// many values of k are worth trying. Read it before disarming, which sets the count back to 0.
long VEKHostTesting::HostCallsCounted() { return VEKHostState::countedCalls; }
bool VEKHostTesting::HostCallRaised() { return VEKHostState::raised; }

// Calls nested in another find the depth above zero and are not counted. With k = 3, the third
// outermost call throws; later ones have higher numbers and pass.
void VEKHostCall::Enter(VEKHostRaise kind) {
  using namespace VEKHostState;
  if (callDepth == 0 && ++countedCalls == raiseAt) {
    raised = true;
    // Throwing here leaves the depth unchanged, which is right: the guard's constructor has not
    // finished, so its destructor, and with it Leave, will not run.
    if (kind == VEKHostRaise::OutOfMemory) throw std::bad_alloc();
    ThrowErrorNullVar();
  }
  ++callDepth;
}

void VEKHostCall::Leave() noexcept { --VEKHostState::callDepth; }

using Access = VEKHostState::Access;

// ---------------------------------------------------------------------------
// Results chosen by tests, and records of what callers passed.
namespace VEKHostState {
bool componentResultsChosen = false;
bool callResultsChosen = false;
namespace {
struct QueryChoice {
  const VEKBaseUnknown* identity;
  IID iid;
  HRESULT code;
};
std::vector<QueryChoice>& QueryChoices() {
  static auto* choices = new std::vector<QueryChoice>;
  return *choices;
}
std::vector<std::pair<const VEKBaseUnknown*, HRESULT>>& IdentificatorChoices() {
  static auto* choices = new std::vector<std::pair<const VEKBaseUnknown*, HRESULT>>;
  return *choices;
}
struct CallChoice {
  bool chosen = false;
  HRESULT code = S_OK;
  bool handOutOnFailure = false;
};
CallChoice callChoices[3];
CallChoice& ChoiceOf(VEKHostTesting::HostCall call) { return callChoices[static_cast<int>(call)]; }
void UpdateComponentFlag() { componentResultsChosen = !QueryChoices().empty() || !IdentificatorChoices().empty(); }
void UpdateCallFlag() {
  callResultsChosen = false;
  for (const CallChoice& c : callChoices) callResultsChosen = callResultsChosen || c.chosen;
}

// Kept for the process life, like the metaclasses they describe; made on
// first use, since metaclasses are made by static initialisers.
std::vector<VEKHostTesting::MetaObjectRequest>& MetaRequests() {
  static auto* requests = new std::vector<VEKHostTesting::MetaObjectRequest>;
  return *requests;
}
std::vector<VEKHostTesting::MetaClassConstruction>& MetaConstructions() {
  static auto* constructions = new std::vector<VEKHostTesting::MetaClassConstruction>;
  return *constructions;
}
std::vector<std::pair<const void*, VEKHostTesting::CommandConstruction>>& Commands() {
  static auto* commands = new std::vector<std::pair<const void*, VEKHostTesting::CommandConstruction>>;
  return *commands;
}
}  // namespace

HRESULT ChosenQueryResultOf(const VEKBaseUnknown* component, const IID& iid, void** out, HRESULT hr) {
  const VEKBaseUnknown* identity = component->GetImpl(0);
  for (const QueryChoice& c : QueryChoices()) {
    if (c.identity != identity || !(c.iid == iid)) continue;
    if (c.code >= 0) return hr >= 0 ? c.code : hr;
    if (hr >= 0 && out && *out) {
      auto* given = static_cast<VEKBaseUnknown*>(*out);
      *out = nullptr;  // as it arrived
      given->Release();
    }
    return c.code;
  }
  return hr;
}

bool ChosenCallResultOf(VEKHostTesting::HostCall call, HRESULT& code, bool& handOutOnFailure) {
  const CallChoice& c = ChoiceOf(call);
  if (!c.chosen) return false;
  code = c.code;
  handOutOnFailure = c.handOutOnFailure;
  return true;
}

bool ChosenIdentificatorResultOf(const VEKBaseUnknown* component, HRESULT& code) {
  for (const auto& c : IdentificatorChoices())
    if (c.first == component) {
      code = c.second;
      return true;
    }
  return false;
}

void ForgetChosenResults(const VEKBaseUnknown* component) {
  auto& queries = QueryChoices();
  for (auto it = queries.begin(); it != queries.end();) it = it->identity == component ? queries.erase(it) : it + 1;
  auto& ids = IdentificatorChoices();
  for (auto it = ids.begin(); it != ids.end();) it = it->first == component ? ids.erase(it) : it + 1;
  UpdateComponentFlag();
}

void ClearChosenResults() {
  QueryChoices().clear();
  IdentificatorChoices().clear();
  for (CallChoice& c : callChoices) c = CallChoice{};
  UpdateComponentFlag();
  UpdateCallFlag();
}

void RecordMetaObjectRequest(VEKHostTesting::MetaObjectRequest request) {
  MetaRequests().push_back(std::move(request));
}
void RecordMetaClassConstruction(VEKHostTesting::MetaClassConstruction construction) {
  MetaConstructions().push_back(std::move(construction));
}
void RecordCommandConstruction(const void* command, const void* parent, const VEKString* name) {
  VEKHostTesting::CommandConstruction made{reinterpret_cast<std::uintptr_t>(parent), std::nullopt};
  if (name) made.name = name->Str();
  Commands().emplace_back(command, std::move(made));
}
void ForgetCommandConstruction(const void* command) {
  auto& commands = Commands();
  for (auto it = commands.begin(); it != commands.end();) it = it->first == command ? commands.erase(it) : it + 1;
}
}  // namespace VEKHostState

void VEKHostTesting::SetQueryResult(VEKBaseUnknown* component, const IID& iid, HRESULT code) {
  if (!component) return;
  ClearQueryResult(component, iid);
  VEKHostState::QueryChoices().push_back({component->GetImpl(0), iid, code});
  VEKHostState::UpdateComponentFlag();
}
void VEKHostTesting::ClearQueryResult(VEKBaseUnknown* component, const IID& iid) {
  if (!component) return;
  auto& choices = VEKHostState::QueryChoices();
  const VEKBaseUnknown* identity = component->GetImpl(0);
  for (auto it = choices.begin(); it != choices.end();)
    it = it->identity == identity && it->iid == iid ? choices.erase(it) : it + 1;
  VEKHostState::UpdateComponentFlag();
}
void VEKHostTesting::SetCallResult(HostCall call, HRESULT code, bool handOutOnFailure) {
  VEKHostState::ChoiceOf(call) = {true, code, handOutOnFailure};
  VEKHostState::UpdateCallFlag();
}
void VEKHostTesting::ClearCallResult(HostCall call) {
  VEKHostState::ChoiceOf(call) = {};
  VEKHostState::UpdateCallFlag();
}
void VEKHostTesting::SetIdentificatorResult(VEKPLMComponent* component, HRESULT code) {
  if (!component) return;
  ClearIdentificatorResult(component);
  VEKHostState::IdentificatorChoices().emplace_back(component, code);
  VEKHostState::UpdateComponentFlag();
}
void VEKHostTesting::ClearIdentificatorResult(VEKPLMComponent* component) {
  auto& choices = VEKHostState::IdentificatorChoices();
  const VEKBaseUnknown* key = component;
  for (auto it = choices.begin(); it != choices.end();) it = it->first == key ? choices.erase(it) : it + 1;
  VEKHostState::UpdateComponentFlag();
}

const std::vector<VEKHostTesting::MetaObjectRequest>& VEKHostTesting::MetaObjectRequests() {
  return VEKHostState::MetaRequests();
}
const std::vector<VEKHostTesting::MetaClassConstruction>& VEKHostTesting::MetaClassConstructions() {
  return VEKHostState::MetaConstructions();
}
const VEKHostTesting::CommandConstruction* VEKHostTesting::ConstructedWith(const VEKCommand* command) {
  for (const auto& c : VEKHostState::Commands())
    if (c.first == static_cast<const void*>(command)) return &c.second;
  return nullptr;
}

void VEKHostTesting::ResetFrame() {
  Access::SetCurrentLayout(nullptr);
  Access::CloseSession();
  VEKNavEventManager::SetPresent(false);
  VEKNavEventManager::SetPresent(true);
  VEKNavEventManager::Instance();
  Access::SetResolutionSpaceAvailable(true);
  Access::RemoveAllSubscriptions(VEKApplication::MainApplication());
  VEKHostState::SetRedrawListenerImpl(nullptr);
  VEKHostState::ClearSubscriberCallbacksRemovals();
  VEKHostState::ClearChosenResults();
}

void VEKHostTesting::RefuseInterface(VEKFrmWindow* window, const IID& iid, HRESULT result) {
  // Drops an earlier refusal of the same interface, so that a window has at most one entry for it
  // and the latest result counts.
  AnswerInterface(window, iid);
  // A refusal has to be a failure code, so a result of zero or more, such as S_OK, is replaced by
  // E_NOINTERFACE.
  Access::Refused(window).emplace_back(iid, result < 0 ? result : E_NOINTERFACE);
}

void VEKHostTesting::AnswerInterface(VEKFrmWindow* window, const IID& iid) {
  auto& refused = Access::Refused(window);
  for (auto it = refused.begin(); it != refused.end();) it = it->first == iid ? refused.erase(it) : it + 1;
}

// Returns the log itself and not a copy, so a test can also clear it between steps.
std::vector<std::string>& VEKHostTesting::CompassCalls(VEKFrmWindow* window) { return Access::CompassCalls(window); }
void VEKHostTesting::SetUpdateBehaviorResult(VEKFrmWindow* window, HRESULT result) {
  Access::UpdateBehaviorResult(window) = result;
}
HRESULT VEKHostTesting::UpdateBehaviorResult(VEKFrmWindow* window) { return Access::UpdateBehaviorResult(window); }
// Sets the flag that VEKSession::QueryInterface reads; while it is false, a query for
// VEKIRefreshEvents gets E_NOINTERFACE.
void VEKHostTesting::SetAnswersRefreshEvents(VEKSession* session, bool answers) {
  Access::AnswersRefresh(session) = answers;
}
void VEKHostTesting::SetListObjectsResult(VEKDRUNavLockUnlockNotification* notification, HRESULT result) {
  Access::ListObjectsResult(notification) = result;
}
std::vector<std::string>& VEKHostTesting::Calls(VEKGraphNode* node) { return Access::Calls(node); }
const VEKUnicodeString& VEKHostTesting::DefaultIcon(const VEKGraphNode* node) { return Access::DefaultIcon(node); }
void VEKHostTesting::SetContainer(VEKGraphNode* node, VEKBaseUnknown* container) {
  Access::Container(node) = container;
}
void VEKHostTesting::SetObject(VEKGraphNode* node, VEKBaseUnknown* object) { Access::Object(node) = object; }
void VEKHostTesting::SetResolvable(VEKPLMComponent* component, bool resolvable) {
  Access::Resolvable(component) = resolvable;
}
bool VEKHostTesting::Resolvable(const VEKPLMComponent* component) { return Access::Resolvable(component); }
int VEKHostTesting::RedrawCount(VEKPLMComponent* component) { return Access::RedrawCount(component); }
void VEKHostTesting::CountRedraw(VEKPLMComponent* component) { ++Access::RedrawCount(component); }
unsigned long VEKHostTesting::RefCount(const VEKBaseUnknown* component) { return Access::RefCount(component); }
VEKMetaClass* VEKHostTesting::GetBase(const VEKMetaClass* meta) { return Access::Base(meta); }
VEKMetaClass* VEKHostTesting::GetSecond(const VEKMetaClass* meta) { return Access::Second(meta); }
ENUMTypeOfClass VEKHostTesting::GetTypeOfClass(const VEKMetaClass* meta) { return Access::TypeOfClass(meta); }
const char* VEKHostTesting::GetFWname(const VEKMetaClass* meta) {
  const char* name = Access::FWname(meta);
  // Metaclasses without a framework name give "", so callers can compare the result without a null
  // test.
  return name ? name : "";
}
std::size_t VEKHostTesting::SlotCount(const VEKHashTable* table) { return Access::SlotCount(table); }
void VEKHostTesting::DispatchCallbacks(VEKEventSubscriber* publisher, const char* name, VEKNotification* notification) {
  Access::Dispatch(publisher, name, notification);
}
void VEKHostTesting::AddNavigContainer(VEKFrmWindow* window, VEKBaseUnknown* container) {
  Access::AddNavigContainer(window, container);
}
const VEKListValVEKBaseUnknown_var& VEKHostTesting::NavigContainers(const VEKFrmWindow* window) {
  return Access::NavigContainers(window);
}
void VEKHostTesting::SetCurrentLayout(VEKFrmLayout* layout) { Access::SetCurrentLayout(layout); }
void VEKHostTesting::OpenWindow(VEKFrmLayout* layout, VEKFrmWindow* window) { Access::OpenWindow(layout, window); }
void VEKHostTesting::CloseWindow(VEKFrmLayout* layout, VEKFrmWindow* window) { Access::CloseWindow(layout, window); }
void VEKHostTesting::SetCurrentWindow(VEKFrmLayout* layout, VEKFrmWindow* window) {
  Access::SetCurrentWindow(layout, window);
}
void VEKHostTesting::EndTransaction(VEKApplication* application) { Access::EndTransaction(application); }
int VEKHostTesting::SubscriptionCount(const VEKApplication* application, int type) {
  return Access::SubscriptionCount(application, type);
}
VEKSession* VEKHostTesting::OpenSession() { return Access::OpenSession(); }
void VEKHostTesting::CloseSession() { Access::CloseSession(); }
const char* VEKHostTesting::RefreshEventName() { return Access::RefreshEventName(); }
void VEKHostTesting::Refresh(VEKSession* session, const VEKListValVEKBaseUnknown_var& objects) {
  Access::Refresh(session, objects);
}
void VEKHostTesting::RegisterPixmapName(const char* iconName) { Access::RegisterPixmapName(iconName); }
const char* VEKHostTesting::PlaceholderPixmapName() { return Access::PlaceholderPixmapName(); }
void VEKHostTesting::SetResolutionSpaceAvailable(bool available) { Access::SetResolutionSpaceAvailable(available); }
void VEKHostTesting::RemoveAllSubscriptions(VEKApplication* application) {
  Access::RemoveAllSubscriptions(application);
}
