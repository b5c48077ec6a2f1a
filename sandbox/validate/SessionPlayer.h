// Plays a parsed session through the sandbox's host driver against the
// loaded module, and after every command compares what the module did with
// what the reference models say it must do (ModelCheck): the pixmap calls on
// every node drawn, the redraw requests, g_bIsOneQuadrantActivated, the
// cache's answers and switch, the compass calls and results, the references
// held on every component and container (on those each command touches, in
// a session of more than kEverythingUpTo commands), and the components left alive at
// the end. The module's global state must be fresh: run one session per
// process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SandboxScript.h"

namespace vek_validate {

struct Disagreement {
  int command = -1;  // index of the command where module and model part; -1: at the end
  std::string what;  // the observable
  std::string module, model;
};

struct SessionOutcome {
  bool agreed = true;
  Disagreement disagreement;
  // Not empty: the session could not be played at all (no child process
  // could be started for it), and why. Neither agreement nor disagreement.
  std::string notPlayed;
};

// Sessions of up to this many commands compare every reference after every
// command; longer ones (the large sessions) those each command touches.
inline constexpr std::size_t kEverythingUpTo = 200;

// names: the table the commands' ids refer to. The commands are used up as
// they play (the driver takes what it needs of each). progress, when given, is set
// to the index of the command being played.
SessionOutcome PlaySession(std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names,
                           volatile int* progress = nullptr);

}  // namespace vek_validate
