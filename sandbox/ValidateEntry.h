// What the launcher hands the session library for `vek-sandbox --validate`.
// C linkage: the launcher finds the entry with dlsym.
#pragma once

extern "C" {

struct VEKValidateOptions {
  unsigned long long sessions;  // how many sessions to play
  unsigned long long seed;      // the run's seed
  int length;                   // commands per session
  const char* outPath;          // null: the shrunk script goes to standard output only
  const char* modulePath;       // the module loaded, for the replay command
  int progress;                 // nonzero: a progress line on standard error
  int coverage;                 // nonzero: report the models' transitions reached
  int exhaustive;               // K > 0: every session of at most K commands of the small alphabet
  int sessionChild;             // nonzero: play one session read on standard input (a Windows child)
  double sessionTimeout;        // seconds a session may take before it is killed as a hang
};

// Plays the sessions; the result is the process's exit status (0: every
// session agreed, 1: a disagreement, 2: the shrunk script could not be
// written, 3: --coverage found a reachable transition unreached, 4: a
// session could not be played, no child process could be started for it).
using VEKValidateMainFn = int (*)(const VEKValidateOptions* options);
}

#define VEK_SANDBOX_VALIDATE_ENTRY "VEKSandboxValidateMain"
