/*
 * Plays a session in a child process, so that a crash there becomes an outcome to report and the
 * validator goes on. The child sends back one short text through a pipe, and the parent reads it
 * to the end, waits for the child and decodes it; an unreadable answer counts as a crash. On
 * Windows the child is this same program started again, which gets the script on its standard
 * input and parses it anew. Elsewhere it is a fork that already holds the commands and notes its
 * progress in a shared page.
 */
#include "SessionIsolation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ModelCoverage.h"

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

}  // namespace

#if defined(_WIN32)

namespace {

// Set through SetChildModule before the first session is played; PlayIsolated passes it on each
// child's command line.
std::wstring g_module;

std::wstring Wide(const std::string& text) {
  // A length of -1 makes the count include the closing zero, which the last resize drops: "ab"
  // counts 3 and ends as 2 characters. A failed conversion gives an empty text.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
  wide.resize(wide.size() - 1);
  return wide;
}

// A command-line argument as the C run-time splits it again.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote. There each is doubled and one more escapes
    // the quote, so one backslash and a quote become three and a quote; elsewhere they stay as
    // they are.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Doubled as well, since the closing quote follows: a path ending in a backslash would otherwise
  // escape it and swallow the next argument.
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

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

SessionOutcome PlayIsolated(const std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable&,
                            std::uint64_t* coverage) {
  // The child shares no memory with the parent, so the commands go over as text and it builds its
  // own name table.
  std::string script;
  for (const vek_sandbox::Command& c : commands) script += c.text + "\n";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return {false, {-1, "validator", LastError(), "a pipe"}};
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    CloseHandle(inRead);
    CloseHandle(inWrite);
    return {false, {-1, "validator", LastError(), "a pipe"}};
  }
  // The parent's ends stay in the parent.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  // If the child inherited the writing end of its own input, it would never see that input end and
  // would wait forever.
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
  // Writes out what the parent has buffered, so that it comes before anything the child prints to
  // the shared error stream.
  std::fflush(nullptr);
  // Handles must be inherited for the pipe ends in startup to be valid in the child. The command
  // line is passed as a writable buffer, because CreateProcessW may change it.
  const BOOL made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &child);
  // The parent lets go of the child's ends: while it held outWrite, the reading loop below would
  // not see the end of the answer.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (!made) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    return {false, {-1, "validator", LastError(), "a child process"}};
  }
  // A session's script is small; the child reads it whole before it answers.
  for (std::size_t done = 0; done < script.size();) {
    DWORD wrote = 0;
    // A failed write means that the child has stopped reading; its missing answer and its status
    // then tell the rest.
    if (!WriteFile(inWrite, script.data() + done, static_cast<DWORD>(script.size() - done), &wrote, nullptr)) break;
    done += wrote;
  }
  // The child reads until its input ends, so this must come before the wait for its answer, or
  // both sides would wait for each other.
  CloseHandle(inWrite);
  std::string in;
  char buffer[4096];
  for (DWORD got = 0; ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0;) in.append(buffer, got);
  CloseHandle(outRead);
  // Waiting comes after the pipe is drained, as a child blocked on a full pipe could not end.
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  SessionOutcome outcome;
  // A readable answer counts whatever the exit status; the status is reported only without one,
  // and with command -1, since no progress is shared here.
  if (Decode(in, outcome, coverage)) return outcome;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return Crashed(-1, std::string("the session ended with status ") + code);
}

// The child's side of PlayIsolated. Standard output carries the answer alone: Decode looks for its
// letter in the first byte, so anything printed before it would be taken for a crash.
int ServeChildSession(bool coverage) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnException);
  // In text mode the run-time would turn each line end into two bytes on the way out, and the
  // lengths Encode wrote would no longer match.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::string script;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) script.append(buffer, n);
  vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(script, "session");
  SessionOutcome outcome;
  // A script that does not parse is answered as a disagreement and not as a crash, with the
  // parser's message in it.
  if (parsed.error)
    outcome = {false, {-1, "validator", parsed.error->ToString(), "a session that parses"}};
  else
    outcome = PlaySession(parsed.commands, *parsed.names);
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

}  // namespace

bool IsolationAvailable() { return true; }

void SetChildModule(const std::string&) {}

SessionOutcome PlayIsolated(const std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names,
                            std::uint64_t* coverage) {
  int fds[2];
  if (pipe(fds) != 0) return {false, {-1, "validator", std::strerror(errno), "a pipe"}};
  volatile int* progress = SharedProgress();
  // Clears the previous session's number, which a child dying before its first command would
  // otherwise seem to have reached.
  if (progress) *progress = -1;
  // The child gets a copy of any unwritten output, and a flush there would print it a second time.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {false, {-1, "validator", std::strerror(errno), "a child process"}};
  }
  if (child == 0) {
    close(fds[0]);
    // The session is played while the arguments are worked out, so Encode reads the counts after
    // it.
    WriteAll(fds[1], Encode(PlaySession(commands, names, progress), coverage != nullptr));
    _exit(0);  // no exit handlers, no static destructors: the parent's state is not the child's
  }
  // As long as the parent held this end, read would never report the end of the answer, even with
  // the child gone.
  close(fds[1]);
  std::string in;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    in.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  // Collects the child's status, which also keeps ended children from piling up over a long run; a
  // signal to the parent only restarts the wait.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  SessionOutcome outcome;
  if (Decode(in, outcome, coverage)) return outcome;
  // The number in the shared page is the last one the child stored, and so points to where the
  // session broke off.
  return Crashed(progress ? *progress : -1,
                 WIFSIGNALED(status) ? std::string("the session died of signal ") + std::to_string(WTERMSIG(status))
                                     : "the session ended with status " + std::to_string(WEXITSTATUS(status)));
}

// A forked child never comes through the command line, so the option is refused with status 2.
int ServeChildSession(bool) {
  std::fputs("vek-sandbox: --session-child is for the Windows build\n", stderr);
  return 2;
}

#endif

}  // namespace vek_validate
