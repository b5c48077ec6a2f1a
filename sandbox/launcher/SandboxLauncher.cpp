// vek-sandbox: loads and checks the module, then the session library that
// plays the host application around it.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ModuleCheck.h"
#include "SandboxOptions.h"
#include "SandboxSessionEntry.h"

#ifndef VEK_SANDBOX_VERSION
#define VEK_SANDBOX_VERSION "unknown"
#endif

namespace {

// The directory above the one that holds this program (bin/..).
std::string InstallRoot() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir + "/..";
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vek-sandbox: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vek_sandbox;
  SandboxOptions options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) return Fail(2, options.error + " (see vek-sandbox --help)");
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vek-sandbox %s\n", VEK_SANDBOX_VERSION);
    return 0;
  }
  const std::string root = InstallRoot();
  std::string modulePath = options.modulePath.empty() ? root + "/lib/libVEKCompassNavigator.so.1" : options.modulePath;
  ModuleCheckResult check = LoadAndCheckModule(modulePath);
  if (!check.handle) return Fail(1, check.error);

  const std::string sessionPath = root + "/lib/" VEK_SANDBOX_SESSION_LIBRARY;
  void* session = dlopen(sessionPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!session) return Fail(1, std::string("cannot load the session library: ") + dlerror());
  auto entry = reinterpret_cast<VEKSandboxSessionMainFn>(dlsym(session, VEK_SANDBOX_SESSION_ENTRY));
  if (!entry) return Fail(1, sessionPath + " has no entry " VEK_SANDBOX_SESSION_ENTRY);

  VEKSandboxOptions run{};
  run.scriptPath = options.scriptPath.empty() ? nullptr : options.scriptPath.c_str();
  run.htmlPath = options.htmlPath.empty() ? nullptr : options.htmlPath.c_str();
  run.color = UseColor(options.color, isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR")) ? 1 : 0;
  run.showDefault = options.showDefault ? 1 : 0;
  return entry(&run);
}
