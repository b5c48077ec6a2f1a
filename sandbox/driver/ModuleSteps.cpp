#include "ModuleSteps.h"

#include <cstddef>

#include "DictionaryLookup.h"
#include "ProbeProcess.h"
#include "VEKCompassNavigatorMarker.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"

namespace vek_sandbox {

const char* ModuleSteps::QuietReload() {
  return "the host closes the module and opens it again: no load step ran again";
}

namespace {
std::string& ProbeProgram() {
  static std::string program;
  return program;
}
}  // namespace

void ModuleSteps::SetProbeProgram(const std::string& program) { ProbeProgram() = program; }

std::string ModuleSteps::Reload() {
  std::string told = ReloadHere();
  told += "; in a fresh process: ";
  if (ProbeProgram().empty()) return told + "not probed, this host has no probe program";
  if (reloader_.Path().empty()) return told + "not probed, no loaded file holds the module";
  return told + ProbeUnload(ProbeProgram(), reloader_.Path());
}

std::string ModuleSteps::ReloadHere() {
  if (!reloader_.IsOpen()) {
    // The host's handle on the file the session plays (loaded already).
    const std::string path =
        ModuleReloader::FileHolding(reinterpret_cast<const void*>(&MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator));
    std::string error;
    if (path.empty()) return "the host could not close the module: no loaded file holds it";
    if (!reloader_.Open(path, error)) return "the host could not close the module: " + error;
  }
  const std::size_t before = VEKHostTesting::DictionaryCalls().size();
  const ReloadOutcome outcome = reloader_.Reload();
  if (!outcome.closed) return "the host could not close the module: " + outcome.error;
  if (!outcome.opened) return "the host closed the module but could not open it again: " + outcome.error;
  const std::size_t calls = VEKHostTesting::DictionaryCalls().size() - before;
  if (calls == 0) return QuietReload();
  return "the host closes the module and opens it again: the module's load ran again: " + std::to_string(calls) +
         " dictionary calls";
}

std::string ModuleSteps::Lookup(const std::string& name) {
  return DescribeLookup(name.c_str(), &IID_VEKIGraphContainerAccess);
}

}  // namespace vek_sandbox
