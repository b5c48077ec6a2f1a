#include "SessionIsolation.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "ChildOutput.h"
#include "ModelCoverage.h"
#include "WindowsCommandLine.h"

// Built with LeakSanitizer (on its own or within AddressSanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VEK_VALIDATE_LEAK_CHECK 1
#endif
#endif
#if !defined(VEK_VALIDATE_LEAK_CHECK) && defined(__SANITIZE_ADDRESS__)
#define VEK_VALIDATE_LEAK_CHECK 1
#endif
#if defined(VEK_VALIDATE_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#else
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace vek_validate {

namespace {

// The child's answer: "A" (agreed) or "D" and four length-prefixed fields
// (command, observable, module, model), then, when asked, "C" and the model
// counts as "index=count," pairs of those reached.
void Put(std::string& out, const std::string& field) { out += std::to_string(field.size()) + ":" + field; }

// Reads one field at `at` and moves past it: "5:crash" at 0 gives "crash" and leaves `at` at 7. As
// the length is counted, a field may itself contain colons or line ends. Nine digits at most keep
// the length within an unsigned long, and a text cut short is refused with `at` unmoved.
bool Take(const std::string& in, std::size_t& at, std::string& field) {
  std::size_t colon = in.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 9) return false;
  std::size_t n = std::stoul(in.substr(at, colon - at));
  if (colon + 1 + n > in.size()) return false;
  field = in.substr(colon + 1, n);
  at = colon + 1 + n;
  return true;
}

// The counts live in the child's own memory and vanish with it, so they have to travel in the
// answer. Call this after the session has been played, or they miss its part.
std::string Encode(const SessionOutcome& outcome, bool coverage) {
  std::string out = outcome.agreed ? "A" : "D";
  if (!outcome.agreed) {
    Put(out, std::to_string(outcome.disagreement.command));
    Put(out, outcome.disagreement.what);
    Put(out, outcome.disagreement.module);
    Put(out, outcome.disagreement.model);
  }
  if (coverage) {
    out += "C";
    const std::uint64_t* counts = vek_model::ReachCounts();
    for (int i = 0; i < vek_model::kReachCount; ++i)
      if (counts[i]) out += std::to_string(i) + "=" + std::to_string(counts[i]) + ",";
  }
  return out;
}

// Adds to the caller's counts, so that they grow over many sessions: "C3=2,7=1," adds 2 to entry 3
// and 1 to entry 7. A pair without its closing comma ends the reading, and the pairs before it
// stay counted.
void AddCoverage(const std::string& in, std::size_t at, std::uint64_t* coverage) {
  if (at >= in.size() || in[at] != 'C') return;
  for (++at; at < in.size();) {
    std::size_t eq = in.find('=', at), comma = in.find(',', at);
    if (eq == std::string::npos || comma == std::string::npos || eq > comma) return;
    int index = std::stoi(in.substr(at, eq - at));
    if (index >= 0 && index < vek_model::kReachCount) coverage[index] += std::stoull(in.substr(eq + 1, comma - eq - 1));
    at = comma + 1;
  }
}

// False when the child said nothing readable (it died on the way).
bool Decode(const std::string& in, SessionOutcome& outcome, std::uint64_t* coverage) {
  std::size_t at = 1;
  if (!in.empty() && in[0] == 'A') {
    outcome = SessionOutcome{};
    if (coverage) AddCoverage(in, at, coverage);
    return true;
  }
  // Set before the fields are read. If one of them is unreadable the outcome is only partly
  // filled, and callers replace it with Crashed.
  outcome.agreed = false;
  std::string index;
  Disagreement& d = outcome.disagreement;
  // The fields must be taken in the order in which Encode puts them.
  if (!in.empty() && in[0] == 'D' && Take(in, at, index) && Take(in, at, d.what) && Take(in, at, d.module) &&
      Take(in, at, d.model)) {
    d.command = std::stoi(index);
    if (coverage) AddCoverage(in, at, coverage);
    return true;
  }
  return false;
}

// Puts a crash in the shape of a disagreement: how the child ended stands as the module's side, a
// run to the end as the model's. A command of -1 means that the place is not known.
SessionOutcome Crashed(int command, const std::string& how) {
  SessionOutcome outcome;
  outcome.agreed = false;
  outcome.disagreement = {command, "crash", how, "the session runs to its end"};
  return outcome;
}

double g_timeout = 5.0;  // seconds

SessionOutcome Hung(int command) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", g_timeout);
  SessionOutcome outcome;
  outcome.agreed = false;
  outcome.disagreement = {command, "hang", std::string("the session did not end within ") + limit + " s",
                          "the session ends"};
  return outcome;
}

SessionOutcome NotPlayed(const std::string& why) {
  SessionOutcome outcome;
  outcome.agreed = false;
  outcome.notPlayed = why;
  return outcome;
}

// A child that cannot be started is tried again after a short pause, this
// many times in all (a loaded machine refuses now and then).
constexpr int kStartTries = 5;
void PauseBeforeTry(int tried) { std::this_thread::sleep_for(std::chrono::milliseconds(20 << tried)); }

// For the tests: VEK_VALIDATE_FAIL_CHILD_STARTS=N makes the first N starts
// of a child fail as the system's would.
bool StartRefusedForTest() {
  static long remaining = [] {
    const char* n = std::getenv("VEK_VALIDATE_FAIL_CHILD_STARTS");
    return n ? std::strtol(n, nullptr, 10) : 0L;
  }();
  if (remaining <= 0) return false;
  --remaining;
  return true;
}

// Under LeakSanitizer: the blocks the session left unreachable, in the
// sanitizer's summary ("16 byte(s) leaked in 1 allocation(s)."); empty when
// none, or without the sanitizer. Its full report is kept off standard
// error: each shrinking try would print it again.
std::string LeakCheck() {
#if defined(VEK_VALIDATE_LEAK_CHECK)
  std::FILE* report = std::tmpfile();
  std::fflush(stderr);
  const int saved = report ? dup(2) : -1;
  if (saved >= 0) dup2(fileno(report), 2);
  const int leaked = __lsan_do_recoverable_leak_check();
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (!leaked) {
    if (report) std::fclose(report);
    return {};
  }
  std::string summary = "LeakSanitizer found a leak";
  if (report) {
    std::rewind(report);
    char line[512];
    while (std::fgets(line, sizeof line, report))
      if (const char* at = std::strstr(line, "SUMMARY: ")) {
        const char* what = std::strstr(at, ": ");
        what = std::strstr(what + 2, ": ");  // after "SUMMARY: AddressSanitizer: "
        summary = what ? what + 2 : at;
        while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r')) summary.pop_back();
        summary = "LeakSanitizer: " + summary;
      }
    std::fclose(report);
  }
  return summary;
#else
  return {};
#endif
}

// The session played, then, when it agreed, checked for leaks.
SessionOutcome PlayAndCheck(std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names,
                            volatile int* progress) {
  SessionOutcome outcome = PlaySession(commands, names, progress);
  if (outcome.agreed) {
    const std::string leak = LeakCheck();
    if (!leak.empty()) {
      outcome.agreed = false;
      outcome.disagreement = {-1, "leak", leak, "nothing leaks"};
    }
  }
  return outcome;
}

}  // namespace

void SetSessionTimeout(double seconds) { g_timeout = seconds; }
double SessionTimeout() { return g_timeout; }

#if defined(_WIN32)

namespace {

// Set through SetChildModule before the first session is played; PlayIsolated passes it on each
// child's command line.
std::wstring g_module;

using vek_sandbox::Quoted;
using vek_sandbox::Wide;

std::string LastError() { return "Windows error " + std::to_string(GetLastError()); }

}  // namespace

bool IsolationAvailable() { return true; }

void SetChildModule(const std::string& modulePath) { g_module = Wide(modulePath); }

// This program's own path.
std::wstring ThisProgram() {
  // Room for the longest path Windows allows, so no second try with a larger buffer is needed.
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  return path;
}

// A crash of the child ends it with the exception's code, as a signal ends
// a POSIX child: no debugger is started, no dialog waits for a user.
LONG WINAPI EndOnException(EXCEPTION_POINTERS* info) {
  ExitProcess(info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 1);
}

// The command a child is playing, in memory the child inherits: seen by the
// parent when the child dies or hangs. The child finds it by the handle
// named on the first line of its standard input.
volatile LONG* g_progress = nullptr;
HANDLE g_progressMapping = nullptr;

volatile LONG* SharedProgress() {
  if (!g_progress) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    g_progressMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, sizeof(LONG), nullptr);
    if (g_progressMapping)
      g_progress = static_cast<volatile LONG*>(MapViewOfFile(g_progressMapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
  }
  return g_progress;
}

// Starts the child, trying again a few times: under load CreateProcessW
// fails now and then (Windows error 1359 was seen), and that is no finding.
bool StartChild(std::wstring& line, STARTUPINFOW& startup, PROCESS_INFORMATION& child, std::string& why) {
  for (int tried = 0; tried < kStartTries; ++tried) {
    if (tried) PauseBeforeTry(tried);
    std::fflush(nullptr);
    if (StartRefusedForTest()) {
      SetLastError(ERROR_INTERNAL_ERROR);
    } else if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &startup, &child)) {
      return true;
    }
    why = LastError();
  }
  why = "no child process could be started for it (" + why + ", " + std::to_string(kStartTries) + " tries)";
  return false;
}

SessionOutcome PlayIsolated(std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable&,
                            std::uint64_t* coverage) {
  volatile LONG* progress = SharedProgress();
  if (progress) *progress = -1;
  std::string script = "progress " + std::to_string(reinterpret_cast<std::uintptr_t>(g_progressMapping)) + "\n";
  for (const vek_sandbox::Command& c : commands) script += c.text + "\n";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return NotPlayed("no pipe: " + LastError());
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    CloseHandle(inRead);
    CloseHandle(inWrite);
    return NotPlayed("no pipe: " + LastError());
  }
  // The parent's ends stay in the parent.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  static const std::wstring program = ThisProgram();
  std::wstring line = Quoted(program) + L" --validate --session-child" + (coverage ? L" --coverage" : L"") +
                      L" --module " + Quoted(g_module);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  std::string why;
  const bool made = StartChild(line, startup, child, why);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (!made) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    return NotPlayed(why);
  }
  // A session's script is small; the child reads it whole before it answers.
  for (std::size_t done = 0; done < script.size();) {
    DWORD wrote = 0;
    if (!WriteFile(inWrite, script.data() + done, static_cast<DWORD>(script.size() - done), &wrote, nullptr)) break;
    done += wrote;
  }
  CloseHandle(inWrite);
  // What the child writes is read as it comes, so that it never waits on a
  // full pipe, until it ends or its time is up.
  std::string in;
  char buffer[4096];
  auto drain = [&] {
    DWORD available = 0, got = 0;
    while (PeekNamedPipe(outRead, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(outRead, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) && got > 0)
      in.append(buffer, got);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(g_timeout);
  bool hung = false;
  for (DWORD wait = 1; WaitForSingleObject(child.hProcess, wait) == WAIT_TIMEOUT; wait = wait < 16 ? 2 * wait : 16) {
    drain();
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, INFINITE);
      hung = true;
      break;
    }
  }
  for (DWORD got = 0; !hung && ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0;)
    in.append(buffer, got);
  CloseHandle(outRead);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  const int at = progress ? static_cast<int>(*progress) : -1;
  if (hung) return Hung(at);
  SessionOutcome outcome;
  if (Decode(in, outcome, coverage)) return outcome;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return Crashed(at, std::string("the session ended with status ") + code);
}

int ServeChildSession(bool coverage) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnException);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::string script;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) script.append(buffer, n);
  // The first line names the shared progress the parent reads.
  volatile int* progress = nullptr;
  if (script.rfind("progress ", 0) == 0) {
    const std::size_t end = script.find('\n');
    auto mapping =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(script.c_str() + 9, nullptr, 10)));
    if (void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)) : nullptr)
      progress = static_cast<volatile int*>(view);
    script.erase(0, end == std::string::npos ? script.size() : end + 1);
  }
  vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(script, "session");
  SessionOutcome outcome;
  if (parsed.error)
    outcome = {false, {-1, "validator", parsed.error->ToString(), "a session that parses"}, {}};
  else
    outcome = PlayAndCheck(parsed.commands, *parsed.names, progress);
  const std::string out = Encode(outcome, coverage);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  // No exit handlers, no static destructors, as a forked child.
  _exit(0);
}

#else

namespace {

// Goes on after a partial or interrupted write. On any other failure it gives up silently, and the
// parent then judges by what arrived.
void WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The command the child is playing, seen by the parent when the child dies.
volatile int* SharedProgress() {
  // Mapped once, before the first fork, and shared, so that the child's writes are seen by the
  // parent and outlive the child. All sessions use the same page, so only one may be played at a
  // time. Without it crashes are reported at command -1.
  static void* page = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

// Forks the child, trying again a few times when the system refuses for
// now (EAGAIN, ENOMEM under load). 0 in the child; -1 with errno set when
// no child could be made.
pid_t StartChild() {
  for (int tried = 0; tried < kStartTries; ++tried) {
    if (tried) PauseBeforeTry(tried);
    std::fflush(nullptr);
    if (StartRefusedForTest()) {
      errno = EAGAIN;
      continue;
    }
    const pid_t child = fork();
    if (child >= 0 || (errno != EAGAIN && errno != ENOMEM)) return child;
  }
  return -1;
}

}  // namespace

bool IsolationAvailable() { return true; }

void SetChildModule(const std::string&) {}

SessionOutcome PlayIsolated(std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names,
                            std::uint64_t* coverage) {
  int fds[2];
  if (pipe(fds) != 0) return NotPlayed(std::string("no pipe: ") + std::strerror(errno));
  volatile int* progress = SharedProgress();
  if (progress) *progress = -1;
  const pid_t child = StartChild();
  if (child < 0) {
    const std::string why = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return NotPlayed("no child process could be started for it (" + why + ", " + std::to_string(kStartTries) +
                     " tries)");
  }
  if (child == 0) {
    close(fds[0]);
    WriteAll(fds[1], Encode(PlayAndCheck(commands, names, progress), coverage != nullptr));
    _exit(0);  // no exit handlers, no static destructors: the parent's state is not the child's
  }
  close(fds[1]);
  // Read until the child closes its end or its time is up.
  std::string in;
  const bool hung = !vek_sandbox::ReadChildOutput(fds[0], child, g_timeout, in);
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const int at = progress ? *progress : -1;
  if (hung) return Hung(at);
  SessionOutcome outcome;
  if (Decode(in, outcome, coverage)) return outcome;
  if (!WIFSIGNALED(status)) return Crashed(at, "the session ended with status " + std::to_string(WEXITSTATUS(status)));
  const char* name = sigabbrev_np(WTERMSIG(status));
  return Crashed(at, "the session died of signal " + std::to_string(WTERMSIG(status)) +
                         (name ? std::string(" (SIG") + name + ")" : std::string()));
}

// A forked child never comes through the command line, so the option is refused with status 2.
int ServeChildSession(bool) {
  std::fputs("vek-sandbox: --session-child is for the Windows build\n", stderr);
  return 2;
}

#endif

}  // namespace vek_validate
