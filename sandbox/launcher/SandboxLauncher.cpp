// vek-sandbox: loads and checks the module, then the session library that
// plays the host application around it.
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ModuleCheck.h"
#include "ModuleLoader.h"
#include "SandboxOptions.h"
#include "SandboxSessionEntry.h"
#include "UnloadProbe.h"
#include "ValidateEntry.h"
#include "ValidateOptions.h"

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
#define VEK_SANDBOX_SOURCE_README "docs/sandbox.md"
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

#if defined(_WIN32)
constexpr int kStdin = 0, kStdout = 1, kStderr = 2;

bool StandardOutputIsTerminal() { return _isatty(kStdout) != 0; }

// A standard descriptor that is closed gets NUL, so that no file the sandbox
// opens later takes its number; the session is told it was closed.
bool HoldIfClosed(int fd, int flags) {
  const std::intptr_t handle = _get_osfhandle(fd);
  if (handle != -1 && handle != -2) return false;
  int held = _open("NUL", flags);
  if (held >= 0 && held != fd) {
    _dup2(held, fd);
    _close(held);
  }
  return true;
}
#else
constexpr int kStdin = STDIN_FILENO, kStdout = STDOUT_FILENO, kStderr = STDERR_FILENO;

bool StandardOutputIsTerminal() { return isatty(kStdout) != 0; }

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
#endif

// The document that describes the script language: the installed copy beside
// the program's bin/, or the sources' one for a program in its build tree.
std::string ReadmePath() {
  const std::string bin = vek_sandbox::ProgramDirectory();
  std::string installed = bin.substr(0, bin.find_last_of("/\\")) + "/" VEK_SANDBOX_INSTALL_DOCDIR "/docs/sandbox.md";
  if (std::FILE* f = std::fopen(installed.c_str(), "r")) {
    std::fclose(f);
    return installed;
  }
  return VEK_SANDBOX_SOURCE_README;
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vek-sandbox: %s\n", message.c_str());
  return status;
}

// --validate plays every session in a fresh child, which would resolve each
// lazily bound call again: the program starts once more, binding all at load.
void BindAllAtLoad(char** argv) {
#if !defined(_WIN32)
  if (!std::getenv("LD_BIND_NOW") && setenv("LD_BIND_NOW", "1", 1) == 0) execv("/proc/self/exe", argv);
#else
  (void)argv;
#endif
}

// --validate: the session library plays the random sessions.
int RunValidate(void* session, const vek_sandbox::ValidateOptions& v, const std::string& modulePath) {
  auto entry = vek_sandbox::AsFunction<VEKValidateMainFn>(vek_sandbox::FindSymbol(session, VEK_SANDBOX_VALIDATE_ENTRY));
  if (!entry) return Fail(1, "the session library has no entry " VEK_SANDBOX_VALIDATE_ENTRY);
  VEKValidateOptions run{};
  run.sessions = v.sessions;
  std::random_device random;
  run.seed = v.seedGiven ? v.seed : (static_cast<unsigned long long>(random()) << 32) ^ random();
  run.length = v.length;
  run.outPath = v.outPath.empty() ? nullptr : v.outPath.c_str();
  run.modulePath = modulePath.c_str();
  run.coverage = v.coverage ? 1 : 0;
  run.exhaustive = v.exhaustive;
  run.sessionChild = v.sessionChild ? 1 : 0;
  run.sessionTimeout = v.sessionTimeout;
#if defined(_WIN32)
  run.progress = _isatty(kStderr) ? 1 : 0;
#else
  run.progress = isatty(kStderr) ? 1 : 0;
#endif
  return entry(&run);
}

// Windows: a module file of another name is played from a private copy
// under the module's name, which a DLL still loaded keeps from being removed.
// So this process makes the copy, plays the session in a second run of this
// program (told the copy by kPrivateCopy, as "GIVEN*COPY"), and removes the
// copy and its folder once that has ended, however it ended. The second
// run's own children (--validate's sessions), given the same module, use the
// same copy.
constexpr const char* kPrivateCopy = "VEK_SANDBOX_PRIVATE_MODULE_COPY";

std::string InheritedCopy(const std::string& given) {
  const char* inherited = std::getenv(kPrivateCopy);
  if (!inherited) return {};
  const std::string value = inherited;
  const std::size_t star = value.rfind('*');
  if (star == std::string::npos || value.compare(0, star, given) != 0 || star != given.size()) return {};
  return value.substr(star + 1);
}

int PlayFromPrivateCopy(const std::string& given, const std::string& file) {
  using namespace vek_sandbox;
  if (const std::string refused = RefuseModuleFile(given, file); !refused.empty()) return Fail(1, refused);
  PrivateCopy copy;
  std::string why;
  if (!MakePrivateCopy(file, VEK_SANDBOX_MODULE_LIBRARY, copy, why))
    return Fail(1, "cannot load the module " + given + ": " + why);
  int status = 1;
  const bool ran = RunThisProgramAgain(kPrivateCopy, given + "*" + copy.file, status, why);
  // The second run has ended, but its image may be let go a moment later.
  bool removed = RemovePrivateCopy(copy);
  for (int wait = 0; !removed && wait < 200; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    removed = RemovePrivateCopy(copy);
  }
  if (!removed) Fail(0, "cannot remove the module's copy " + copy.file);
  return ran ? status : Fail(1, "cannot load the module " + given + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vek_sandbox;
  KeepStandardHandles();
  const bool stdinClosed = HoldIfClosed(kStdin, O_RDONLY);
  const bool stdoutClosed = HoldIfClosed(kStdout, O_WRONLY);
  HoldIfClosed(kStderr, O_WRONLY);
#if defined(SIGPIPE)
  // A reader that goes away is a write error to report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGXFSZ)
  // Likewise a write beyond the file size limit.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Internal: the unload probe a session's `reload` starts (docs/sandbox.md).
  if (!args.empty() && args[0] == "--probe-unload") {
    if (args.size() != 3 || args[1] != "--module" || args[2].empty())
      return Fail(2, "--probe-unload takes --module PATH and nothing else");
    RunUnloadProbe(ExplicitPath(args[2]));
  }
  const ValidateOptions validate = ParseValidateOptions(args);
  SandboxOptions options = validate.requested ? SandboxOptions{} : ParseOptions(args);
  if (validate.requested) options.error = validate.error, options.modulePath = validate.modulePath;
  if (validate.requested && validate.error.empty()) BindAllAtLoad(argv);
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
  std::string modulePath = options.modulePath.empty() ? libraries + "/" VEK_SANDBOX_MODULE_LIBRARY : options.modulePath;
  std::string moduleFile = ExplicitPath(modulePath);
  if (const std::string copy = InheritedCopy(modulePath); !copy.empty()) {
    moduleFile = copy;
  } else if (NeedsPrivateCopy(modulePath)) {
    return PlayFromPrivateCopy(modulePath, moduleFile);
  }
  ModuleCheckResult check = LoadAndCheckModule(modulePath, moduleFile);
  if (!check.handle) return Fail(1, check.error);

  const std::string sessionPath = libraries + "/" VEK_SANDBOX_SESSION_LIBRARY;
  std::string why;
  void* session = OpenLibrary(sessionPath, SymbolScope::Local, why);
  if (!session) return Fail(1, "cannot load the session library: " + why);
  auto entry = AsFunction<VEKSandboxSessionMainFn>(FindSymbol(session, VEK_SANDBOX_SESSION_ENTRY));
  if (!entry) return Fail(1, sessionPath + " has no entry " VEK_SANDBOX_SESSION_ENTRY);

  if (validate.requested) return RunValidate(session, validate, modulePath);

  VEKSandboxOptions run{};
  run.scriptPath = options.scriptPath.empty() ? nullptr : options.scriptPath.c_str();
  run.htmlPath = options.htmlPath.empty() ? nullptr : options.htmlPath.c_str();
  run.color = UseColor(options.color, StandardOutputIsTerminal(), std::getenv("NO_COLOR"), std::getenv("TERM")) ? 1 : 0;
  run.showDefault = options.showDefault ? 1 : 0;
  run.noModel = options.noModel ? 1 : 0;
  run.pageRows = options.pageRows;
  run.stdinClosed = stdinClosed ? 1 : 0;
  run.stdoutClosed = stdoutClosed ? 1 : 0;
  return entry(&run);
}
