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

// Loads the file at file (given, as the user named it, in what is said)
// once its file passed RefuseModuleFile. On Windows file must be called as
// the module is (see NeedsPrivateCopy).
ModuleCheckResult LoadAndCheckModule(const std::string& given, const std::string& file);

// Why the file at file (given, as the user named it) is no module file the
// system's loader may be given, in one line; empty when it may.
std::string RefuseModuleFile(const std::string& given, const std::string& file);

// Windows: whether the module at given must be played from a private copy
// under the module's own name. Elsewhere false.
bool NeedsPrivateCopy(const std::string& given);

}  // namespace vek_sandbox
