// What a child process writes on a pipe, read as it comes until the child
// closes its end or its time is up, for the POSIX builds (the unload probe
// and the validator's session children). Windows reads its children's pipes
// its own way.
#pragma once

#include <string>

namespace vek_sandbox {

#if !defined(_WIN32)
// Appends what arrives on fd to out until the end of the pipe; false when
// the seconds passed first, in which case the child (a process id) has been
// sent SIGKILL. The caller still closes fd and waits for the child.
bool ReadChildOutput(int fd, int child, double seconds, std::string& out);
#endif

}  // namespace vek_sandbox
