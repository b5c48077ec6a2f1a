// What the stand-in host offers to the programs that play the host (tests,
// the sandbox): counts of live components, allocation faults, the exit of
// the host, the dictionary's call log, redraw requests, the log of host
// faults, and host calls made to raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "VEKHostExport.h"

#include "VEKHostComponents.h"
#include "VEKObjectModel.h"

class VEKHashTable;
class VEKApplication;
class VEKEventSubscriber;
class VEKFrmLayout;
class VEKNotification;
class VEKFrmWindow;
class VEKSession;
class VEKDRUNavLockUnlockNotification;
class VEKGraphNode;
class VEKPLMComponent;
class VEKUnicodeString;
class VEKCommand;
class VEKString;

namespace VEKHostTesting {

// Components alive now (every VEKBaseUnknown, extensions included).
VEK_HOST_API long LiveComponents();

// Allocations through the class-level operator new of components and
// metaclasses so far.
VEK_HOST_API long ComponentAllocations();
// Blocks of that heap held now: taken and not given back (a notification's
// block kept for reuse counts as held).
VEK_HOST_API long HostHeapBlocks();
// Make the n-th next such allocation fail (1 = the next one); 0 disarms.
VEK_HOST_API void FailComponentAllocation(long n);
// The next component allocation takes storage (size bytes, suitably
// aligned); freeing it poisons the storage and gives it back to the caller.
VEK_HOST_API void PlaceNextComponentAt(void* storage, std::size_t size);

// Host exit: runs the exit handlers (last registered first), then the delayed
// destructions. Each part can also be run on its own.
VEK_HOST_API int RunExitHandlers();
VEK_HOST_API int RunDelayedDestructions();
VEK_HOST_API int PendingDelayedDestructions();
VEK_HOST_API int ExitHandlerCount();
// Make the n-th next VEKCallOnExit refuse its handler (1 = the next one): it
// registers nothing and returns -1. 0 disarms.
VEK_HOST_API void RefuseExitHandler(long n);
VEK_HOST_API void ExitHost();

// How many times VEKGetEnv has been asked for name.
VEK_HOST_API long EnvironmentLookups(const char* name);

// The dictionary's log. It keeps copies of what it was given, never the
// caller's pointers, which may point into a library unloaded since; the
// addresses are kept as numbers, to tell which object a caller passed.
struct DictionaryCall {
  std::string what;  // "AddDictionary", "VEKFillDictionary" or "SetFWname"
  IID iid;           // zero when none was given
  IID clsid;
  std::uintptr_t iidAddress;  // 0 for none
  std::uintptr_t clsidAddress;
  std::string className;
  std::string functionName;
  VEKMetaClass* metaClass;
  int values[3];
  std::string text;  // the framework name for SetFWname
};
VEK_HOST_API const std::vector<DictionaryCall>& DictionaryCalls();
// The address of what a caller passes, as the log keeps it.
inline std::uintptr_t AddressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
// Called with each dictionary call as it is made (null: none). A plain
// function pointer, so that a program can install it before any static
// initialiser of a module runs, and see the module's state at that moment.
using DictionaryListener = void (*)(const DictionaryCall& call);
VEK_HOST_API void SetDictionaryListener(DictionaryListener listener);

// Called with the implementation object whenever a component is asked to
// Redraw; the sandbox draws the object's nodes again from it.
VEK_HOST_API void SetRedrawListener(std::function<void(VEKBaseUnknown* object)> listener);

// Callbacks alive in the callback manager (all, or of one subscriber).
VEK_HOST_API int CallbackCount(const void* subscriber = nullptr);

// RemoveSubscriberCallbacks calls since the frame was last reset, in order.
struct CallbacksRemoval {
  const void* subscriber;
  const void* publisher;
};
VEK_HOST_API const std::vector<CallbacksRemoval>& SubscriberCallbacksRemovals();

// Host faults: what a caller did that the host's contract does not allow
// (each is also printed on standard error when it happens). The log is never
// emptied by the host itself; programs that play the host fail while it is
// not empty.
//  - a query (QueryInterface, GetEventManager, GetResolutionSpace, Resolve,
//    GetIdentificator) arriving with a non-null out pointer;
//  - a hash table cursor walk that did not start at (1, 0), or that goes on
//    after the table changed by anything but Remove of the element the walk
//    just returned;
//  - a component destroyed while references on it remain, or released with
//    none left.
// A query that fails or finds nothing leaves the out pointer as it was; the
// storage of a destroyed component or notification is filled with
// kPoisonByte before it is freed or reused.
VEK_HOST_API const std::vector<std::string>& HostFaults();
VEK_HOST_API void ClearHostFaults();
inline constexpr unsigned char kPoisonByte = 0xA5;

// Host calls made to raise. From this call on, the host counts the calls
// made into it that can raise (those that allocate, and the operations of
// components such as Redraw or SetNodePixmap; never AddRef, Release,
// lookups, removals or getters such as GetEventManager, which a destructor
// may call); calls the host makes while serving one are part of it. The k-th raises: std::bad_alloc where the call
// allocates, the host's null-handle error otherwise. 0 stops counting.
VEK_HOST_API void RaiseAtHostCall(long k);
VEK_HOST_API long HostCallsCounted();  // since the last RaiseAtHostCall
VEK_HOST_API bool HostCallRaised();    // whether the armed call was reached

// Probes of the object model: the references a component holds now; a
// metaclass's base and second metaclass, kind of class and framework name
// ("" when none was set); the slots a hash table has now.
VEK_HOST_API unsigned long RefCount(const VEKBaseUnknown* component);
VEK_HOST_API VEKMetaClass* GetBase(const VEKMetaClass* meta);
VEK_HOST_API VEKMetaClass* GetSecond(const VEKMetaClass* meta);
VEK_HOST_API ENUMTypeOfClass GetTypeOfClass(const VEKMetaClass* meta);
VEK_HOST_API const char* GetFWname(const VEKMetaClass* meta);
VEK_HOST_API std::size_t SlotCount(const VEKHashTable* table);

// The application's side of the frame, tree and PLM services.
// A publisher calls every callback on it for name, in the order they were
// added (callbacks ended meanwhile are not called).
VEK_HOST_API void DispatchCallbacks(VEKEventSubscriber* publisher, const char* name, VEKNotification* notification);
// A window's navigation containers (held with a reference).
VEK_HOST_API void AddNavigContainer(VEKFrmWindow* window, VEKBaseUnknown* container);
VEK_HOST_API const VEKListValVEKBaseUnknown_var& NavigContainers(const VEKFrmWindow* window);
// The current layout, held with a reference (null for none); a layout opens
// a window (holds it, makes it current, sends WINDOW_CREATED), closes one
// (sends WINDOW_DELETED, lets it go), makes one current (null for none).
VEK_HOST_API void SetCurrentLayout(VEKFrmLayout* layout);
VEK_HOST_API void OpenWindow(VEKFrmLayout* layout, VEKFrmWindow* window);
VEK_HOST_API void CloseWindow(VEKFrmLayout* layout, VEKFrmWindow* window);
VEK_HOST_API void SetCurrentWindow(VEKFrmLayout* layout, VEKFrmWindow* window);
// The application ends the current transaction, calling the type-1
// subscribers in the order they subscribed (one removed meanwhile is not
// called); the subscriptions of a type.
VEK_HOST_API void EndTransaction(VEKApplication* application);
VEK_HOST_API int SubscriptionCount(const VEKApplication* application, int type);
VEK_HOST_API void RemoveAllSubscriptions(VEKApplication* application);
// The session: opened if none is open (no reference added), closed; the name
// of its refresh notification; a refresh naming objects published.
VEK_HOST_API VEKSession* OpenSession();
VEK_HOST_API void CloseSession();
VEK_HOST_API const char* RefreshEventName();
VEK_HOST_API void Refresh(VEKSession* session, const VEKListValVEKBaseUnknown_var& objects);
// The image catalogue: a name the tree can show from now on; the placeholder
// image's name ("I_PlaceHolder").
VEK_HOST_API void RegisterPixmapName(const char* iconName);
VEK_HOST_API const char* PlaceholderPixmapName();
// Whether the session's 3D space can be had (true at first).
VEK_HOST_API void SetResolutionSpaceAvailable(bool available);

// Instruments of the stand-in's components.
// A document window: queries for iid fail with result (negative) until it
// answers again; what its compass was asked, one line a call; what its
// compass's UpdateBehavior returns (S_OK at first).
VEK_HOST_API void RefuseInterface(VEKFrmWindow* window, const IID& iid, HRESULT result = E_NOINTERFACE);
VEK_HOST_API void AnswerInterface(VEKFrmWindow* window, const IID& iid);
VEK_HOST_API std::vector<std::string>& CompassCalls(VEKFrmWindow* window);
VEK_HOST_API void SetUpdateBehaviorResult(VEKFrmWindow* window, HRESULT result);
VEK_HOST_API HRESULT UpdateBehaviorResult(VEKFrmWindow* window);
// The session answers VEKIRefreshEvents, or not.
VEK_HOST_API void SetAnswersRefreshEvents(VEKSession* session, bool answers);
// The notification's ListObjects gives result, and lists its components
// whatever the result: a caller must not use the list of a failure.
VEK_HOST_API void SetListObjectsResult(VEKDRUNavLockUnlockNotification* notification, HRESULT result);
// A tree node: every pixmap call it was asked, in order, one line each
// ("ResetNodePixmaps", "SetNodePixmap(NAME)",
// "SetNodeSecondaryPixmap(NAME,A,B,C)"); the default icon it was made with;
// its container and object changed (each held with a reference).
VEK_HOST_API std::vector<std::string>& Calls(VEKGraphNode* node);
VEK_HOST_API const VEKUnicodeString& DefaultIcon(const VEKGraphNode* node);
VEK_HOST_API void SetContainer(VEKGraphNode* node, VEKBaseUnknown* container);
VEK_HOST_API void SetObject(VEKGraphNode* node, VEKBaseUnknown* object);
// A PLM component: whether it resolves in the 3D space while loaded (true at
// first), and how many times it was asked to Redraw.
VEK_HOST_API void SetResolvable(VEKPLMComponent* component, bool resolvable);
VEK_HOST_API bool Resolvable(const VEKPLMComponent* component);
VEK_HOST_API int RedrawCount(VEKPLMComponent* component);
VEK_HOST_API void CountRedraw(VEKPLMComponent* component);

// Result codes a host may give, by name, for tests and scripts to choose
// from: any negative code is a failure, any other a success.
struct NamedResult {
  const char* name;
  HRESULT code;
};
inline constexpr HRESULT kEUnexpected = static_cast<HRESULT>(static_cast<int>(0x8000FFFFu));
inline constexpr HRESULT kSFalse = 1;
inline constexpr HRESULT kLargestSuccess = 0x7FFFFFFF;
inline constexpr HRESULT kSmallestFailure = -0x7FFFFFFF - 1;
inline constexpr NamedResult kFailureResults[] = {{"E_FAIL", E_FAIL},
                                                  {"E_NOINTERFACE", E_NOINTERFACE},
                                                  {"E_UNEXPECTED", kEUnexpected},
                                                  {"-1", -1},
                                                  {"INT_MIN", kSmallestFailure}};
inline constexpr NamedResult kSuccessResults[] = {{"S_OK", S_OK}, {"S_FALSE", kSFalse}, {"INT_MAX", kLargestSuccess}};
// The code that text names: one of the names above, or a decimal number of
// 32 bits. False, code untouched, for anything else.
inline bool ResultNamed(const char* text, HRESULT& code) {
  if (!text || !*text) return false;
  for (const auto* table : {&kFailureResults[0], &kSuccessResults[0]}) {
    const std::size_t count = table == kFailureResults ? std::size(kFailureResults) : std::size(kSuccessResults);
    for (std::size_t i = 0; i < count; ++i)
      if (std::strcmp(table[i].name, text) == 0) {
        code = table[i].code;
        return true;
      }
  }
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end || value < kSmallestFailure || value > kLargestSuccess) return false;
  code = static_cast<HRESULT>(value);
  return true;
}

// Results chosen for the host's calls. A chosen failure (negative) hands out
// nothing and leaves the out pointer as it was; a chosen success (zero or
// positive) hands out what the call finds, with that code.
// - SetQueryResult: QueryInterface of component (any interface of the same
//   identity, GetImpl(0)) for iid. A success code applies only where the
//   component answers iid at all. Windows also keep RefuseInterface below.
// - SetCallResult: every call of GetEventManager, GetResolutionSpace or
//   Resolve. A success hands out the event manager when there is one (null
//   otherwise), the space when it is available (the failure E_FAIL
//   otherwise), and the component Resolve finds (null when it finds none,
//   the success code all the same). GetResolutionSpace alone may, with
//   handOutOnFailure, hand out the space with its failure: the module then
//   releases it and asks it nothing.
// - SetIdentificatorResult: GetIdentificator of component; a success hands
//   out its identificator, null when it has none.
// Each holds until cleared, the component is destroyed, or the frame reset.
enum class HostCall { GetEventManager, GetResolutionSpace, Resolve };
VEK_HOST_API void SetQueryResult(VEKBaseUnknown* component, const IID& iid, HRESULT code);
VEK_HOST_API void ClearQueryResult(VEKBaseUnknown* component, const IID& iid);
VEK_HOST_API void SetCallResult(HostCall call, HRESULT code, bool handOutOnFailure = false);
VEK_HOST_API void ClearCallResult(HostCall call);
VEK_HOST_API void SetIdentificatorResult(VEKPLMComponent* component, HRESULT code);
VEK_HOST_API void ClearIdentificatorResult(VEKPLMComponent* component);

// What callers passed, recorded as copies (texts; addresses as numbers where
// the object may be gone by the time a test reads them). A null text is
// nullopt.
// - Every call of fct_RetrieveMetaObject, the host's own classes included,
//   whether it made the metaclass or found it (result: what it returned).
struct MetaObjectRequest {
  std::optional<std::string> className;
  ENUMTypeOfClass typeOfClass;
  VEKMetaClass* base;
  std::optional<std::string> extendedName;
  std::optional<std::string> frameworkName;
  std::size_t instanceSize;
  VEKMetaClass* result;
};
VEK_HOST_API const std::vector<MetaObjectRequest>& MetaObjectRequests();
// - Every VEKMetaClass constructed (those fct_RetrieveMetaObject makes too,
//   with a null identifier).
struct MetaClassConstruction {
  std::uintptr_t classIdAddress;  // 0 for none
  IID classId;                    // zero when none was given
  std::optional<std::string> className;
  VEKMetaClass* base;
  VEKMetaClass* second;
  ENUMTypeOfClass typeOfClass;
  VEKMetaClass* made;
};
VEK_HOST_API const std::vector<MetaClassConstruction>& MetaClassConstructions();
// - What a command alive now was constructed with: its parent command's
//   address (0 for null) and its name; null when command is none alive.
struct CommandConstruction {
  std::uintptr_t parent;
  std::optional<std::string> name;
};
VEK_HOST_API const CommandConstruction* ConstructedWith(const VEKCommand* command);

// Puts the frame back as at start: no layout, no session, an event manager
// present, the 3D space available, no transaction subscription, no
// redraw listener, no recorded callback removals, no chosen results.
// Metaclasses, the dictionary, the records of metaclasses and exit handlers stay.
VEK_HOST_API void ResetFrame();

}  // namespace VEKHostTesting

// Opened first by every host call that can raise, inside the host library
// (see VEKHostTesting::RaiseAtHostCall); a program that plays the
// application may open one in its own calls too: while tests count host calls it counts
// this one, unless the host is already serving a call, and raises when it is
// the one armed. Otherwise it costs one test of a flag.
enum class VEKHostRaise { OutOfMemory, NullHandle };
extern VEK_HOST_API bool g_vekCountHostCalls;
class VEK_HOST_API VEKHostCall {
public:
  explicit VEKHostCall(VEKHostRaise kind) {
    if (g_vekCountHostCalls) {
      Enter(kind);
      entered_ = true;
    }
  }
  ~VEKHostCall() {
    if (entered_) Leave();
  }
  VEKHostCall(const VEKHostCall&) = delete;
  VEKHostCall& operator=(const VEKHostCall&) = delete;

private:
  static void Enter(VEKHostRaise kind);
  static void Leave() noexcept;
  bool entered_ = false;
};
