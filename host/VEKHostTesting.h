// What the stand-in host offers to the programs that play the host (tests,
// the sandbox): counts of live components, allocation faults, the exit of
// the host, the dictionary's call log, and redraw requests.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "VEKHostExport.h"

class VEKBaseUnknown;
class VEKMetaClass;
struct IID;

namespace VEKHostTesting {

// Components alive now (every VEKBaseUnknown, extensions included).
VEK_HOST_API long LiveComponents();

// Allocations through the class-level operator new of components and
// metaclasses so far.
VEK_HOST_API long ComponentAllocations();
// Make the n-th next such allocation fail (1 = the next one); 0 disarms.
VEK_HOST_API void FailComponentAllocation(long n);
// The next component allocation takes storage (size bytes, suitably
// aligned); freeing it gives the storage back to the caller untouched.
VEK_HOST_API void PlaceNextComponentAt(void* storage, std::size_t size);

// Host exit: runs the exit handlers (last registered first), then the delayed
// destructions. Each part can also be run on its own.
VEK_HOST_API int RunExitHandlers();
VEK_HOST_API int RunDelayedDestructions();
VEK_HOST_API int PendingDelayedDestructions();
VEK_HOST_API int ExitHandlerCount();
VEK_HOST_API void ExitHost();

// How many times VEKGetEnv has been asked for name.
VEK_HOST_API long EnvironmentLookups(const char* name);

// The dictionary's log.
struct DictionaryCall {
  std::string what;  // "AddDictionary", "VEKFillDictionary" or "SetFWname"
  const IID* iid;
  const IID* clsid;
  std::string className;
  std::string functionName;
  VEKMetaClass* metaClass;
  int values[3];
  std::string text;  // the framework name for SetFWname
};
VEK_HOST_API const std::vector<DictionaryCall>& DictionaryCalls();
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

// Puts the frame back as at start: no layout, no session, an event manager
// present, the 3D space available, no transaction subscription, no
// redraw listener. Metaclasses, the dictionary and exit handlers stay.
VEK_HOST_API void ResetFrame();

}  // namespace VEKHostTesting
