#include "ModuleCheck.h"

#include <cstring>

#include "ModuleLoader.h"
#include "VEKHostComponents.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace vek_sandbox {

namespace {
constexpr const char* kMarker = "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator";
constexpr const char* kInterfaceId = "IID_VEKIGraphContainerAccess";
constexpr const char* kInterface = "VEKIGraphContainerAccess";
constexpr const char* kFramework = "VEKCompassNavigator";

ModuleCheckResult Failed(void* handle, const std::string& error) {
  // A module that failed stays loaded: unloading code whose static
  // initialisers ran into the host is not safe.
  (void)handle;
  return {nullptr, error};
}
}  // namespace

ModuleCheckResult LoadAndCheckModule(const std::string& path) {
  // Global: the session library's dependency on the module is then met by
  // this very copy.
  std::string why;
  void* module = OpenLibrary(path, SymbolScope::Global, why);
  if (!module) return {nullptr, "cannot load the module " + path + ": " + why};
  using Marker = int (*)();
  auto marker = AsFunction<Marker>(FindSymbol(module, kMarker));
  if (!marker) return Failed(module, path + " is not a VEKCompassNavigator module: it has no " + kMarker);
  std::string holder;
  if (!LivesIn(reinterpret_cast<const void*>(marker), module, path, holder))
    return Failed(module, path + " is not a VEKCompassNavigator module: its " + kMarker + " comes from " + holder);
  int answer = marker();
  if (answer != 1)
    return Failed(module, path + ": the module marker " + kMarker + " gave " + std::to_string(answer) + ", not 1");
  const auto* iid = static_cast<const IID*>(FindSymbol(module, kInterfaceId));
  if (!iid) return Failed(module, path + " does not export " + kInterfaceId);
  if (!LivesIn(iid, module, path, holder))
    return Failed(module, path + " is not a VEKCompassNavigator module: its " + kInterfaceId + " comes from " + holder);
  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  if (!meta) return Failed(module, path + " did not register " + kInterface + " in the host's dictionary when loaded");
  if (!LivesIn(&meta->GetClassId(), module, path, holder))
    return Failed(module, path + ": the dictionary entry of " + kInterface + " was made by " + holder);
  if (std::strcmp(meta->GetName(), kInterface) != 0)
    return Failed(module, path + " registered its interface as '" + meta->GetName() + "', not " + kInterface);
  if (std::strcmp(VEKHostTesting::GetFWname(meta), kFramework) != 0)
    return Failed(module, path + " registered " + kInterface + " under the framework '" +
                              VEKHostTesting::GetFWname(meta) + "', not " + kFramework);
  return {module, ""};
}

}  // namespace vek_sandbox
