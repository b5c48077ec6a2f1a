// vek-sandbox: loads and checks the module, then the session library that
// plays the host application around it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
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
#ifndef VEK_SANDBOX_INSTALL_LIBDIR
#define VEK_SANDBOX_INSTALL_LIBDIR "lib"
#endif
#ifndef VEK_SANDBOX_INSTALL_DOCDIR
#define VEK_SANDBOX_INSTALL_DOCDIR "share/doc/VEKCompassNavigator"
#endif
#ifndef VEK_SANDBOX_SOURCE_README
#define VEK_SANDBOX_SOURCE_README "README.md"
#endif

namespace {

// The directory above this program's bin/.
std::string ProgramRoot() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "./vek-sandbox";
  return exe.substr(0, exe.find_last_of('/')) + "/..";
}

// The README that describes the script language: the installed copy, or the
// sources' one for a program run from its build tree.
std::string ReadmePath() {
  std::string installed = ProgramRoot() + "/" VEK_SANDBOX_INSTALL_DOCDIR "/README.md";
  char resolved[PATH_MAX];
  if (access(installed.c_str(), R_OK) == 0) return realpath(installed.c_str(), resolved) ? resolved : installed;
  return VEK_SANDBOX_SOURCE_README;
}

// The directory of the module and the session library: lib/ beside this
// program's bin/ in a build tree, the install's library directory otherwise.
std::string LibraryDir() {
  std::string root = ProgramRoot();
  for (const char* dir : {"lib", VEK_SANDBOX_INSTALL_LIBDIR}) {
    std::string candidate = root + "/" + dir;
    if (access((candidate + "/" VEK_SANDBOX_SESSION_LIBRARY).c_str(), R_OK) == 0) return candidate;
  }
  return root + "/lib";
}

// A standard descriptor that is closed gets /dev/null, so that no file the
// sandbox opens later takes its number; the session is told it was closed.
bool HoldIfClosed(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  int held = open("/dev/null", flags);
  if (held >= 0 && held != fd) {
    dup2(held, fd);
    close(held);
  }
  return true;
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vek-sandbox: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vek_sandbox;
  const bool stdinClosed = HoldIfClosed(STDIN_FILENO, O_RDONLY);
  const bool stdoutClosed = HoldIfClosed(STDOUT_FILENO, O_WRONLY);
  HoldIfClosed(STDERR_FILENO, O_WRONLY);
  // A reader that goes away is a write error to report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a write beyond the file size limit.
  std::signal(SIGXFSZ, SIG_IGN);
  SandboxOptions options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) return Fail(2, options.error + " (see vek-sandbox --help)");
  if (options.help) {
    std::fputs(UsageText(), stdout);
    std::printf("The script language is described in %s\n(section \"The sandbox's script language\").\n",
                ReadmePath().c_str());
    return std::fflush(stdout) == 0 ? 0 : Fail(3, "cannot write the help");
  }
  if (options.version) {
    std::printf("vek-sandbox %s\n", VEK_SANDBOX_VERSION);
    return 0;
  }
  const std::string libraries = LibraryDir();
  std::string modulePath = options.modulePath.empty() ? libraries + "/libVEKCompassNavigator.so.1" : options.modulePath;
  ModuleCheckResult check = LoadAndCheckModule(modulePath);
  if (!check.handle) return Fail(1, check.error);

  const std::string sessionPath = libraries + "/" VEK_SANDBOX_SESSION_LIBRARY;
  void* session = dlopen(sessionPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!session) return Fail(1, std::string("cannot load the session library: ") + dlerror());
  auto entry = reinterpret_cast<VEKSandboxSessionMainFn>(dlsym(session, VEK_SANDBOX_SESSION_ENTRY));
  if (!entry) return Fail(1, sessionPath + " has no entry " VEK_SANDBOX_SESSION_ENTRY);

  VEKSandboxOptions run{};
  run.scriptPath = options.scriptPath.empty() ? nullptr : options.scriptPath.c_str();
  run.htmlPath = options.htmlPath.empty() ? nullptr : options.htmlPath.c_str();
  run.color = UseColor(options.color, isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"), std::getenv("TERM")) ? 1 : 0;
  run.showDefault = options.showDefault ? 1 : 0;
  run.stdinClosed = stdinClosed ? 1 : 0;
  run.stdoutClosed = stdoutClosed ? 1 : 0;
  return entry(&run);
}
