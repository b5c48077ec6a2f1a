// vek-sandbox: loads and checks the module, then the session library that
// plays the host application around it.
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ModuleCheck.h"
#include "ModuleLoader.h"
#include "SandboxOptions.h"
#include "SandboxSessionEntry.h"

#ifndef VEK_SANDBOX_VERSION
#define VEK_SANDBOX_VERSION "unknown"
#endif
#ifndef VEK_SANDBOX_INSTALL_LIBDIR
#define VEK_SANDBOX_INSTALL_LIBDIR "lib"
#endif

namespace {

// The directory of the module and the session library: on Windows the
// program's own (a program finds its DLLs beside it); elsewhere lib/ beside
// this program's bin/ in a build tree, the install's library directory
// otherwise.
std::string LibraryDir() {
#if defined(_WIN32)
  return vek_sandbox::ProgramDirectory();
#else
  std::string root = vek_sandbox::ProgramDirectory() + "/..";
  for (const char* dir : {"lib", VEK_SANDBOX_INSTALL_LIBDIR}) {
    std::string candidate = root + "/" + dir;
    if (access((candidate + "/" VEK_SANDBOX_SESSION_LIBRARY).c_str(), R_OK) == 0) return candidate;
  }
  return root + "/lib";
#endif
}

bool StandardOutputIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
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
  const std::string libraries = LibraryDir();
  std::string modulePath = options.modulePath.empty() ? libraries + "/" VEK_SANDBOX_MODULE_LIBRARY : options.modulePath;
  ModuleCheckResult check = LoadAndCheckModule(modulePath);
  if (!check.handle) return Fail(1, check.error);

  const std::string sessionPath = libraries + "/" VEK_SANDBOX_SESSION_LIBRARY;
  std::string why;
  void* session = OpenLibrary(sessionPath, SymbolScope::Local, why);
  if (!session) return Fail(1, "cannot load the session library: " + why);
  auto entry = AsFunction<VEKSandboxSessionMainFn>(FindSymbol(session, VEK_SANDBOX_SESSION_ENTRY));
  if (!entry) return Fail(1, sessionPath + " has no entry " VEK_SANDBOX_SESSION_ENTRY);

  VEKSandboxOptions run{};
  run.scriptPath = options.scriptPath.empty() ? nullptr : options.scriptPath.c_str();
  run.htmlPath = options.htmlPath.empty() ? nullptr : options.htmlPath.c_str();
  run.color = UseColor(options.color, StandardOutputIsTerminal(), std::getenv("NO_COLOR")) ? 1 : 0;
  run.showDefault = options.showDefault ? 1 : 0;
  return entry(&run);
}
