#include "ModuleCheck.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "VEKObjectModel.h"

namespace vek_sandbox {

namespace {
constexpr const char* kMarker = "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator";
constexpr const char* kInterfaceId = "IID_VEKIGraphContainerAccess";
constexpr const char* kInterface = "VEKIGraphContainerAccess";
constexpr const char* kFramework = "VEKCompassNavigator";

// The file that holds this address, when it is the file at path itself
// (dlsym on a handle also finds what the file's dependencies define).
// Platform-specific: the one place that asks the loader where code lives.
bool LivesIn(const void* address, const std::string& path, std::string& holder) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) {
    holder = "no loaded file";
    return false;
  }
  holder = info.dli_fname;
  struct stat a {
  }, b{};
  return stat(info.dli_fname, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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
  std::string holder;
  if (!LivesIn(reinterpret_cast<const void*>(marker), path, holder))
    return Failed(module, path + " is not a VEKCompassNavigator module: its " + kMarker + " comes from " + holder);
  int answer = marker();
  if (answer != 1)
    return Failed(module, path + ": the module marker " + kMarker + " gave " + std::to_string(answer) + ", not 1");
  const auto* iid = static_cast<const IID*>(dlsym(module, kInterfaceId));
  if (!iid) return Failed(module, path + " does not export " + kInterfaceId);
  if (!LivesIn(iid, path, holder))
    return Failed(module, path + " is not a VEKCompassNavigator module: its " + kInterfaceId + " comes from " + holder);
  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  if (!meta) return Failed(module, path + " did not register " + kInterface + " in the host's dictionary when loaded");
  if (!LivesIn(&meta->GetClassId(), path, holder))
    return Failed(module, path + ": the dictionary entry of " + kInterface + " was made by " + holder);
  if (std::strcmp(meta->GetName(), kInterface) != 0)
    return Failed(module, path + " registered its interface as '" + meta->GetName() + "', not " + kInterface);
  if (std::strcmp(meta->GetFWname(), kFramework) != 0)
    return Failed(module, path + " registered " + kInterface + " under the framework '" + meta->GetFWname() +
                              "', not " + kFramework);
  return {module, ""};
}

}  // namespace vek_sandbox
