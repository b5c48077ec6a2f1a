// A plain session in which the module crashes says where, in the form of
// the script's other messages, and ends with a status of its own:
//   my.vek:12: the module crashed (SIGSEGV)
// (on Windows the exception's code: "(exception 0xC0000005)"). The line is
// prepared before each command, so that the handler, which runs on a stack
// of its own, only writes it out: nothing in it allocates or locks.
#pragma once

#include <string>

namespace vek_sandbox {

constexpr int kCrashed = 6;  // the exit status of a session whose module crashed

// Installs the handlers of the process's crash signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), or on Windows its unhandled-exception filter.
void InstallCrashReport();
// The script's file and line of the command about to play.
void SetCrashWhere(const std::string& file, int line);

}  // namespace vek_sandbox
