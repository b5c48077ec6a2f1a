/*
 * Starts the probe program in a child process with its standard output on a pipe, waits for it
 * within a time limit, and turns its output and the way it ended into one sentence. Both platforms
 * follow the same path: make the pipe, try the start up to kStartTries times, close the parent's
 * write end, collect the output, reap the child, then let Told choose the words. A timeout is
 * settled before Told is reached. Failures come back as sentences too, and ModuleSteps recognizes
 * two of them by their opening words.
 */
#include "ProbeProcess.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "ChildOutput.h"
#include "WindowsCommandLine.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#endif

namespace vek_sandbox {

namespace {

// A process that cannot be made is tried again after a short pause, this
// many times in all (a loaded machine refuses now and then).
constexpr int kStartTries = 5;
// The pause doubles with each try: 40, 80, 160 and 320 ms for tried 1 to 4, so at most 600 ms in
// all.
void PauseBeforeTry(int tried) { std::this_thread::sleep_for(std::chrono::milliseconds(20 << tried)); }

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The words of a probe that ended: its line when it said one whole;
// otherwise what it had said, and how it ended (crash: the signal's or the
// exception's name; empty when it exited with status).
std::string Told(std::string out, const std::string& crash, unsigned long status) {
  // A final newline marks the line as whole, and then the crash and status are ignored:
  // "words\r\n" gives "words" even if the process died afterwards.
  if (!out.empty() && out.back() == '\n') {
    out.pop_back();
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
  }
  if (crash.empty()) return "the probe ended with status " + std::to_string(status) + " and said nothing";
  if (out.empty()) return "the probe crashed (" + crash + ") before it could tell what an unload leaves";
  // What was said before the crash has no newline at its end, so the crash is told as the
  // continuation of that sentence.
  return out + "the probe crashed (" + crash + ") looking VEKIGraphContainerAccess up after it";
}

}  // namespace

#if defined(_WIN32)

std::string ThisProgram() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string ProbeUnload(const std::string& program, const std::string& module, double seconds) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0))
    return "the probe could not be started: no pipe (Windows error " + std::to_string(GetLastError()) + ")";
  // The pipe's handles were made inheritable for the child's sake; the read end is taken back, so
  // the child inherits only the end it writes to.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  // Kept in a named string because CreateProcessW may write into the command line it is given.
  std::wstring line = Quoted(Wide(program)) + L" --probe-unload --module " + Quoted(Wide(module));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = nul;
  PROCESS_INFORMATION child{};
  DWORD error = 0;
  bool made = false;
  for (int tried = 0; tried < kStartTries && !made; ++tried) {
    if (tried) PauseBeforeTry(tried);
    made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &child) != 0;
    if (!made) error = GetLastError();
  }
  // The parent's copy of the write end has to go before the reading below: while it is open,
  // ReadFile would wait for more instead of seeing the end of the pipe.
  CloseHandle(outWrite);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!made) {
    CloseHandle(outRead);
    return "the probe could not be started: Windows error " + std::to_string(error) + ", " +
           std::to_string(kStartTries) + " tries";
  }
  // The probe says one short line: the pipe holds it whole until it is read.
  const bool ended = WaitForSingleObject(child.hProcess, static_cast<DWORD>(seconds * 1000)) == WAIT_OBJECT_0;
  if (!ended) {
    // TerminateProcess returns before the process is gone, hence the second wait.
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  std::string out;
  char buffer[512];
  for (DWORD got = 0; ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0;) out.append(buffer, got);
  CloseHandle(outRead);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  if (!ended) return "the probe did not end within " + Seconds(seconds) + " s";
  std::string crash;
  // An unhandled exception leaves its code as the exit status, for instance 0xC0000005 for an
  // access violation; lower values are told as ordinary statuses.
  if (status >= 0xC0000000u) {
    char code[32];
    std::snprintf(code, sizeof code, "exception 0x%08lX", static_cast<unsigned long>(status));
    crash = code;
  }
  return Told(out, crash, status);
}

#else

std::string ThisProgram() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the length it returns.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string ProbeUnload(const std::string& program, const std::string& module, double seconds) {
  int fds[2];
  // O_CLOEXEC closes both pipe ends at exec, while the copy dup2 puts on standard output stays
  // open. The probe therefore holds the pipe through its output alone, and its end closes the
  // pipe.
  if (pipe2(fds, O_CLOEXEC) != 0)
    return std::string("the probe could not be started: no pipe: ") + std::strerror(errno);
  pid_t child = -1;
  for (int tried = 0; tried < kStartTries; ++tried) {
    if (tried) PauseBeforeTry(tried);
    // Buffered output is written out first, so the child does not start with a copy of it.
    std::fflush(nullptr);
    child = fork();
    // Only a shortage of processes or memory is worth another try; any other error ends the loop
    // at once.
    if (child >= 0 || (errno != EAGAIN && errno != ENOMEM)) break;
  }
  if (child < 0) {
    // Saved before the two close calls, which may change errno.
    const std::string why = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return "the probe could not be started: " + why + ", " + std::to_string(kStartTries) + " tries";
  }
  if (child == 0) {
    // The probe goes with the session: a session killed (its time was up)
    // leaves no probe behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(fds[1], STDOUT_FILENO);
    // Under a sanitizer, the probe's crash is the system's: no report, no
    // leak check of a process that ends at once.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // Appended to the options already set, with a colon between: "a=1" becomes
    // "a=1:handle_segv=0:...". This is the child's environment, so the session's own stays as it
    // was.
    sanitizer +=
        std::string(sanitizer.empty() ? "" : ":") + "handle_segv=0:handle_sigbus=0:handle_abort=0:detect_leaks=0";
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execl(program.c_str(), program.c_str(), "--probe-unload", "--module", module.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed. _exit skips the exit handlers and static destructors that
    // the forked copy shares with the session, and the parent tells it as status 127.
    _exit(127);
  }
  // Closed before reading, or ReadChildOutput would not see the end of the pipe when the child
  // ends and would run to its deadline.
  close(fds[1]);
  std::string out;
  const bool hung = !ReadChildOutput(fds[0], child, seconds, out);
  close(fds[0]);
  int status = 0;
  // Reaps the child also after a timeout, when ReadChildOutput has just killed it; a signal that
  // interrupts the wait starts it again.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the signal: a child killed for its time would otherwise be told as a crash by
  // SIGKILL.
  if (hung) return "the probe did not end within " + Seconds(seconds) + " s";
  if (WIFSIGNALED(status)) {
    // Gives the name without its prefix ("SEGV" for SIGSEGV), or null for a number it does not
    // know.
    const char* name = sigabbrev_np(WTERMSIG(status));
    return Told(out, name ? std::string("SIG") + name : "signal " + std::to_string(WTERMSIG(status)), 0);
  }
  return Told(out, {}, static_cast<unsigned long>(WEXITSTATUS(status)));
}

#endif

}  // namespace vek_sandbox
