#include "SessionIsolation.h"

#if defined(_WIN32)

namespace vek_validate {

// A process per session would be a CreateProcess of the whole program with
// the session handed over; not built yet.
bool IsolationAvailable() { return false; }
SessionOutcome PlayIsolated(const std::vector<vek_sandbox::Command>&, const vek_sandbox::NameTable&) {
  return {false, {-1, "validator", "no process per session on this platform", "one"}};
}

}  // namespace vek_validate

#else

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace vek_validate {

namespace {

void Put(std::string& out, const std::string& field) { out += std::to_string(field.size()) + ":" + field; }

bool Take(const std::string& in, std::size_t& at, std::string& field) {
  std::size_t colon = in.find(':', at);
  if (colon == std::string::npos) return false;
  std::size_t n = std::stoul(in.substr(at, colon - at));
  if (colon + 1 + n > in.size()) return false;
  field = in.substr(colon + 1, n);
  at = colon + 1 + n;
  return true;
}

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
  static void* page = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : static_cast<volatile int*>(page);
}

}  // namespace

bool IsolationAvailable() { return true; }

SessionOutcome PlayIsolated(const std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names) {
  int fds[2];
  if (pipe(fds) != 0) return {false, {-1, "validator", std::strerror(errno), "a pipe"}};
  volatile int* progress = SharedProgress();
  if (progress) *progress = -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {false, {-1, "validator", std::strerror(errno), "a child process"}};
  }
  if (child == 0) {
    close(fds[0]);
    SessionOutcome outcome = PlaySession(commands, names, progress);
    std::string out = outcome.agreed ? "A" : "D";
    if (!outcome.agreed) {
      Put(out, std::to_string(outcome.disagreement.command));
      Put(out, outcome.disagreement.what);
      Put(out, outcome.disagreement.module);
      Put(out, outcome.disagreement.model);
    }
    WriteAll(fds[1], out);
    _exit(0);  // no exit handlers, no static destructors: the parent's state is not the child's
  }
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
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  SessionOutcome outcome;
  if (!in.empty() && in[0] == 'A') return outcome;
  outcome.agreed = false;
  std::size_t at = 1;
  std::string index;
  Disagreement& d = outcome.disagreement;
  if (!in.empty() && in[0] == 'D' && Take(in, at, index) && Take(in, at, d.what) && Take(in, at, d.module) &&
      Take(in, at, d.model)) {
    d.command = std::stoi(index);
    return outcome;
  }
  d.command = progress ? *progress : -1;
  d.what = "crash";
  d.module = WIFSIGNALED(status) ? std::string("the session died of signal ") + std::to_string(WTERMSIG(status))
                                 : "the session ended with status " + std::to_string(WEXITSTATUS(status));
  d.model = "the session runs to its end";
  return outcome;
}

}  // namespace vek_validate

#endif
