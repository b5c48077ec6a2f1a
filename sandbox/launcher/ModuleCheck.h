// Loads the module the way the host does and checks that it is one:
// its marker answers 1 and its static initialisation registered the
// interface it declares, under the module's framework name; and that it is
// the copy the session library will bind to, so that the session plays the
// file named (on Windows, a file of another name is loaded from a copy
// under the module's name).
#pragma once

#include <string>

namespace vek_sandbox {

struct ModuleCheckResult {
  void* handle = nullptr;  // the loaded module; null when a check failed
  std::string error;       // one line saying which check failed
};

ModuleCheckResult LoadAndCheckModule(const std::string& path);

}  // namespace vek_sandbox
