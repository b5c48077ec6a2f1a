#include "ModuleCheck.h"

#include <cctype>
#include <cstring>

#include "ModuleFileCheck.h"
#include "ModuleLoader.h"
#include "SandboxSessionEntry.h"
#include "VEKHostComponents.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace vek_sandbox {

namespace {
constexpr const char* kMarker = "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator";
constexpr const char* kInterfaceId = "IID_VEKIGraphContainerAccess";
constexpr const char* kInterface = "VEKIGraphContainerAccess";
constexpr const char* kFramework = "VEKCompassNavigator";
#if defined(_WIN32)
constexpr const char* kNameForTheLoader = "its file name";
#else
constexpr const char* kNameForTheLoader = "its SONAME";
#endif

ModuleCheckResult Failed(void* handle, const std::string& error) {
  // A module that failed stays loaded: unloading code whose static
  // initialisers ran into the host is not safe.
  (void)handle;
  return {nullptr, error};
}

#if defined(_WIN32)
// Whether the file at path is called name (without regard to case, as
// Windows' file names have none).
bool FileIsCalled(const std::string& path, const std::string& name) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.size() != name.size()) return false;
  for (std::size_t i = 0; i < file.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(file[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}
#endif

// The checks of a loaded module; path is the loaded file, given its name in
// what is said.
ModuleCheckResult CheckModule(void* module, const std::string& given, const std::string& path) {
  using Marker = int (*)();
  auto marker = AsFunction<Marker>(FindSymbol(module, kMarker));
  if (!marker) return Failed(module, given + " is not a VEKCompassNavigator module: it has no " + kMarker);
  std::string holder;
  if (!LivesIn(reinterpret_cast<const void*>(marker), module, path, holder))
    return Failed(module, given + " is not a VEKCompassNavigator module: its " + kMarker + " comes from " + holder);
  int answer = marker();
  if (answer != 1)
    return Failed(module, given + ": the module marker " + kMarker + " gave " + std::to_string(answer) + ", not 1");
  const auto* iid = static_cast<const IID*>(FindSymbol(module, kInterfaceId));
  if (!iid) return Failed(module, given + " does not export " + kInterfaceId);
  if (!LivesIn(iid, module, path, holder))
    return Failed(module,
                  given + " is not a VEKCompassNavigator module: its " + kInterfaceId + " comes from " + holder);
  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  if (!meta) return Failed(module, given + " did not register " + kInterface + " in the host's dictionary when loaded");
  if (!LivesIn(&meta->GetClassId(), module, path, holder))
    return Failed(module, given + ": the dictionary entry of " + kInterface + " was made by " + holder);
  if (std::strcmp(meta->GetName(), kInterface) != 0)
    return Failed(module, given + " registered its interface as '" + meta->GetName() + "', not " + kInterface);
  if (std::strcmp(VEKHostTesting::GetFWname(meta), kFramework) != 0)
    return Failed(module, given + " registered " + kInterface + " under the framework '" +
                              VEKHostTesting::GetFWname(meta) + "', not " + kFramework);
  return {module, ""};
}
}  // namespace

std::string RefuseModuleFile(const std::string& given, const std::string& file) {
  const std::string wrong = CheckModuleFile(file);
  return wrong.empty() ? wrong : "cannot load the module " + given + ": " + wrong;
}

bool NeedsPrivateCopy(const std::string& given) {
#if defined(_WIN32)
  return !FileIsCalled(given, VEK_SANDBOX_MODULE_LIBRARY);
#else
  (void)given;
  return false;
#endif
}

ModuleCheckResult LoadAndCheckModule(const std::string& given, const std::string& path) {
  // The session library's dependency on the module names it by
  // VEK_SANDBOX_MODULE_LIBRARY (the SONAME on Linux, the file name on
  // Windows). The module is loaded first (Global, on Linux), so that the
  // dependency is met by this very copy.
  if (std::string refused = RefuseModuleFile(given, path); !refused.empty()) return {nullptr, refused};
  std::string why;
  void* module = OpenLibrary(path, SymbolScope::Global, why);
  if (!module) {
    // The loader's words name the file it was given: the user's name for it.
    for (std::size_t at = why.find(path); path != given && at != std::string::npos; at = why.find(path, at))
      why.replace(at, path.size(), given), at += given.size();
    return {nullptr, "cannot load the module " + given + ": " + why};
  }
  ModuleCheckResult checked = CheckModule(module, given, path);
  if (!checked.handle) return checked;
  if (FindLoadedLibrary(VEK_SANDBOX_MODULE_LIBRARY) != module)
    return Failed(module, given + " is not known to the loader as " + VEK_SANDBOX_MODULE_LIBRARY +
                              ", the name by which the session library binds to the module (" + kNameForTheLoader +
                              " differs): "
                              "the session would play another module");
  return checked;
}

}  // namespace vek_sandbox
