// What the launcher hands the session library once the module has passed its
// checks. C linkage: the launcher finds the entry by its plain name.
#pragma once

extern "C" {

struct VEKSandboxOptions {
  const char* scriptPath;  // null: the built-in default scenario; "-": standard input
  const char* htmlPath;    // null: no page; "-": the page goes to standard output, not the transcript
  int color;               // nonzero: colour icons get a 24-bit swatch
  int showDefault;         // nonzero: print the default scenario's script and stop
  // Standard input or output was closed when the sandbox started (it then
  // holds the descriptor on /dev/null, so that no file takes its place).
  int stdinClosed;
  int stdoutClosed;
  int noModel;    // nonzero: the reference models do not run beside the session
  long pageRows;  // a draw of more rows shows only its coloured and changed ones on the page
};

// Runs the session; the result is the process's exit status: 0 played, 2 a
// script that is bad or cannot be read, 3 a transcript or page not written in
// full, 4 the host logged a fault, 5 the module and the reference models
// disagree (before 4: a fault the module caused is also a disagreement), 6
// the module crashed (the session ends there).
using VEKSandboxSessionMainFn = int (*)(const VEKSandboxOptions* options);
}

#define VEK_SANDBOX_SESSION_ENTRY "VEKSandboxSessionMain"
#if defined(_WIN32)
#define VEK_SANDBOX_SESSION_LIBRARY "VEKSandboxSession.dll"
#define VEK_SANDBOX_MODULE_LIBRARY "VEKCompassNavigator.dll"
#define VEK_SANDBOX_SESSION_API __declspec(dllexport)
#else
#define VEK_SANDBOX_SESSION_LIBRARY "libVEKSandboxSession.so"
#define VEK_SANDBOX_MODULE_LIBRARY "libVEKCompassNavigator.so.1"
#define VEK_SANDBOX_SESSION_API __attribute__((visibility("default")))
#endif
