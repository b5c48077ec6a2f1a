#include "ModuleCheck.h"

#include <dlfcn.h>

#include <cstring>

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
  // Global: the session library's dependency on the module's SONAME is then
  // satisfied by this very copy.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!module) {
    const char* why = dlerror();
    return {nullptr, "cannot load the module " + path + ": " + (why ? why : "unknown reason")};
  }
  using Marker = int (*)();
  auto marker = reinterpret_cast<Marker>(dlsym(module, kMarker));
  if (!marker) return Failed(module, path + " is not a VEKCompassNavigator module: it has no " + kMarker);
  int answer = marker();
  if (answer != 1)
    return Failed(module, path + ": the module marker " + kMarker + " gave " + std::to_string(answer) + ", not 1");
  auto iid = static_cast<const IID*>(dlsym(module, kInterfaceId));
  if (!iid) return Failed(module, path + " does not export " + kInterfaceId);
  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  if (!meta) return Failed(module, path + " did not register " + kInterface + " in the host's dictionary when loaded");
  if (std::strcmp(meta->GetName(), kInterface) != 0)
    return Failed(module, path + " registered its interface as '" + meta->GetName() + "', not " + kInterface);
  if (std::strcmp(meta->GetFWname(), kFramework) != 0)
    return Failed(module, path + " registered " + kInterface + " under the framework '" + meta->GetFWname() +
                              "', not " + kFramework);
  return {module, ""};
}

}  // namespace vek_sandbox
