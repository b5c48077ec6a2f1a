// The unload probe started from a session: `PROGRAM --probe-unload --module
// MODULE` in a process of its own (fork and exec on Linux, CreateProcessW on
// Windows), waited for with a time limit, and what it saw told as words.
// A session's own process keeps the module loaded (the launcher opened it
// for good and the session library is linked against it), so only a fresh
// process can show what a real unload leaves. Nothing here knows the host,
// so Windows' own headers stay out of every unit that includes the host's.
#pragma once

#include <string>

namespace vek_sandbox {

// The probe's limit, in seconds.
constexpr double kProbeSeconds = 5;

// What the probe saw, as its one line says it (launcher/UnloadProbe.h); when
// it crashed, what it had said and then "the probe crashed (SIGSEGV) looking
// VEKIGraphContainerAccess up after it" (Windows: "(exception 0xC0000005)"),
// or "the probe crashed (...) before it could tell what an unload leaves"
// when it had said nothing; "the probe did not end within 5 s"; "the probe
// ended with status N and said nothing"; "the probe could not be started:
// REASON" when no process could be made after a few tries.
std::string ProbeUnload(const std::string& program, const std::string& module, double seconds = kProbeSeconds);

// The file of the running program (the sandbox, for its session library).
std::string ThisProgram();

}  // namespace vek_sandbox
