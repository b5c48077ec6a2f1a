// The command line of `vek-sandbox --validate`.
#pragma once

#include <string>
#include <vector>

namespace vek_sandbox {

struct ValidateOptions {
  bool requested = false;  // --validate was given
  unsigned long long sessions = 1000;
  unsigned long long seed = 0;
  bool seedGiven = false;
  int length = 50;
  bool coverage = false;      // --coverage: report the models' transitions reached
  int exhaustive = 0;         // --exhaustive K: every session of at most K commands of the small alphabet
  double sessionTimeout = 5;  // --session-timeout S: seconds a session may take
  bool sessionChild = false;  // --session-child: play one session read on standard input (Windows)
  std::string modulePath, outPath;
  std::string error;
};

// Only when args hold --validate; any other word is then an error.
ValidateOptions ParseValidateOptions(const std::vector<std::string>& args);

}  // namespace vek_sandbox
