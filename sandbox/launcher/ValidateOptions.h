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
  std::string modulePath, outPath;
  std::string error;
};

// Only when args hold --validate; any other word is then an error.
ValidateOptions ParseValidateOptions(const std::vector<std::string>& args);

}  // namespace vek_sandbox
