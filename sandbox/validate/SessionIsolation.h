// One session in a process of its own: the module's global state (its
// registry, its cache, its one-time environment lookup) starts fresh, the
// environment switch stays in the child, and a crash is a finding, not the
// end of the run. The only platform-specific part of the validator.
#pragma once

#include <vector>

#include "SandboxScript.h"
#include "SessionPlayer.h"

namespace vek_validate {

// Whether this platform gives each session a process of its own.
bool IsolationAvailable();
SessionOutcome PlayIsolated(const std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names);

}  // namespace vek_validate
