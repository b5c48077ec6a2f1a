/*
 * Drains a child's pipe with poll and read against one fixed deadline, and kills the child when
 * that deadline passes.
 */
#include "ChildOutput.h"

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>

namespace vek_sandbox {

bool ReadChildOutput(int fd, int child, double seconds, std::string& out) {
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Worked out again on each pass, so neither EINTR nor a trickle of output extends the total:
    // with 5 s given and 3 s spent, poll waits at most about 2000 ms.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd wait{fd, POLLIN, 0};
    const int ready = left > 0 ? poll(&wait, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      kill(child, SIGKILL);
      return false;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace vek_sandbox
#endif
