// One session in a process of its own: the module's global state (its
// registry, its cache, its one-time environment lookup) starts fresh, the
// environment switch stays in the child, and a crash is a finding, not the
// end of the run; so is a session that outlives its time limit (a hang),
// and, under LeakSanitizer, one that leaves a block unreachable (a leak).
// A child that cannot be started is tried again a few times, and a session
// none could be started for is not played (SessionOutcome::notPlayed). The
// only platform-specific part of the validator: a fork
// on POSIX systems; on Windows the program itself started again as a child
// (`--validate --session-child`) that reads the session's script on its
// standard input and writes the outcome on its standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SandboxScript.h"
#include "SessionPlayer.h"

namespace vek_validate {

// Whether this platform gives each session a process of its own.
bool IsolationAvailable();
// The module a child loads, where the child is a program of its own (this
// program, started again). Elsewhere unused.
void SetChildModule(const std::string& modulePath);
// A session that has not ended after this long is killed and reported as
// a hang ("hang" disagreement at the command it was playing).
void SetSessionTimeout(double seconds);
double SessionTimeout();
// coverage, when given, gets the session's model counts added (kReachCount
// of them). The commands are used up in the child only: the caller's stay as
// they were.
SessionOutcome PlayIsolated(std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names,
                            std::uint64_t* coverage = nullptr);
// The child's side where the child is a program of its own: reads a script
// on standard input, plays it, writes the outcome; the exit status.
int ServeChildSession(bool coverage);

}  // namespace vek_validate
