// The host's steps on the module itself: a reload (the host's handle on the
// module's file closed and opened again, ModuleReloader) and a lookup of an
// interface by name through the dictionary (DescribeLookup), each told as
// the transcript's words.
#pragma once

#include <string>

#include "ModuleReloader.h"

namespace vek_sandbox {

class ModuleSteps {
public:
  // The module's file is the one that holds the module's marker function.
  ModuleSteps() = default;

  // "the host closes the module and opens it again: no load step ran
  // again", or "...: the module's load ran again: N dictionary calls"; "the
  // host could not close the module: REASON", "the host closed the module
  // but could not open it again: REASON".
  std::string Reload();
  // What the dictionary gives for name now (DescribeLookup).
  static std::string Lookup(const std::string& name);

  // The words of a reload that ran no load step again.
  static const char* QuietReload();

private:
  ModuleReloader reloader_;
};

}  // namespace vek_sandbox
