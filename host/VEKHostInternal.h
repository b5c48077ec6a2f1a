// State shared by the stand-in's own sources; not part of what it offers.
#pragma once

#include <cstddef>
#include <string>

#include "VEKHostTesting.h"  // the raise seam, VEKHostCall

class VEKBaseUnknown;
struct IID;

namespace VEKHostState {

extern long liveComponents;

// Texts the object model keeps: a copy on the C heap (null for null), and
// whether two are equal (never when either is null).
char* CopyText(const char* text);
bool SameText(const char* a, const char* b);

// The dictionary's log: copies of the identifiers with their addresses, and
// the call entered in the log (and passed to the listener).
void LogIds(VEKHostTesting::DictionaryCall& call, const IID* iid, const IID* clsid);
void LogDictionaryCall(const VEKHostTesting::DictionaryCall& call);
// False when no late type offers an extension for iid (most queries that
// fail); true when one may.
bool MayBeExtended(const IID& iid);
// The factory of the extension that impl's late type offers for iid, or null.
const VEKExtensionFactory* FindExtension(const VEKBaseUnknown* impl, const IID& iid);

void* AllocateComponent(std::size_t size) noexcept;
void FreeComponent(void* block, std::size_t size) noexcept;  // poisons it first

// A host fault: something a caller did that the host's contract does not
// allow. Printed on standard error and kept in the log of VEKHostTesting.
void Fault(const std::string& what);

// A query's out pointer must be null when the query arrives.
void CheckOutArrivesNull(const void* out, const char* call);
// The same for QueryInterface, whose implementations call one another: only
// the outermost one checks.
class QueryArrival {
public:
  QueryArrival(void* const* out, const char* call);
  ~QueryArrival();
  QueryArrival(const QueryArrival&) = delete;
  QueryArrival& operator=(const QueryArrival&) = delete;
};

// Fills storage about to be freed or reused with the poison pattern.
void Poison(void* block, std::size_t size) noexcept;

void NotifyRedraw(VEKBaseUnknown* object);
// A new compass tear-off of a window for iid (behaviour or customisation).
VEKBaseUnknown* MakeWindowCompass(const IID& iid);
void QueueDelayedDestruction(VEKBaseUnknown* command);
void ForgetDelayedDestruction(VEKBaseUnknown* command);

}  // namespace VEKHostState

#include <functional>
namespace VEKHostState {
void SetRedrawListenerImpl(std::function<void(VEKBaseUnknown*)> listener);
int PendingDelayed();
int RunDelayed();
void ArmFailure(long n);
long Allocations();
void Place(void* storage, std::size_t size);
// Placed storage freed (poisoned already): a far page goes back to its pool.
void PlacedStorageFreed(void* storage) noexcept;
// The storage the next component allocation takes, or null.
void* PendingPlacement();
void RecordSubscriberCallbacksRemoval(const void* subscriber, const void* publisher);
void ClearSubscriberCallbacksRemovals();

// Results a test chose (VEKHostTesting::SetQueryResult and the others).
// While any result of a component is chosen, every query takes the full
// path, and a component destroyed forgets its results.
extern bool componentResultsChosen;
// What a query of component for iid that gave hr answers: a chosen failure
// gives back what the query handed out, restores *out to null and gives the
// chosen code; a chosen success code replaces the code of a success; hr as it
// came when nothing is chosen. Applying it twice gives the same.
// The flags are tested inline, so that a host call whose results nobody
// chose costs no call more than before.
HRESULT ChosenQueryResultOf(const VEKBaseUnknown* component, const IID& iid, void** out, HRESULT hr);
inline HRESULT ChosenQueryResult(const VEKBaseUnknown* component, const IID& iid, void** out, HRESULT hr) {
  return componentResultsChosen ? ChosenQueryResultOf(component, iid, out, hr) : hr;
}
// The result chosen for a call of VEKHostTesting::HostCall (false: none).
extern bool callResultsChosen;
bool ChosenCallResultOf(VEKHostTesting::HostCall call, HRESULT& code, bool& handOutOnFailure);
inline bool ChosenCallResult(VEKHostTesting::HostCall call, HRESULT& code, bool& handOutOnFailure) {
  return callResultsChosen && ChosenCallResultOf(call, code, handOutOnFailure);
}
bool ChosenIdentificatorResultOf(const VEKBaseUnknown* component, HRESULT& code);
inline bool ChosenIdentificatorResult(const VEKBaseUnknown* component, HRESULT& code) {
  return componentResultsChosen && ChosenIdentificatorResultOf(component, code);
}
// A component destroyed: its chosen results go (its address may be reused).
void ForgetChosenResults(const VEKBaseUnknown* component);
void ClearChosenResults();

// Records of what callers passed.
void RecordMetaObjectRequest(VEKHostTesting::MetaObjectRequest request);
void RecordMetaClassConstruction(VEKHostTesting::MetaClassConstruction construction);
void RecordCommandConstruction(const void* command, const void* parent, const VEKString* name);
void ForgetCommandConstruction(const void* command);
}  // namespace VEKHostState
