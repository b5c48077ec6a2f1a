/*
 * Plays a reload of the module and a dictionary lookup, and returns the sentences the transcript
 * shows. A reload is told in two halves: ReloadHere closes and opens the host's handle in this
 * process, then ProbeOnce adds what a fresh process saw. The probe program and the probe's kept
 * words are shared by the whole process, while each ModuleSteps has its own handle. The probe
 * program has to be set before ProbeAhead or Reload can probe.
 */
#include "ModuleSteps.h"

#include <cstddef>
#include <map>
#include <utility>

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

// The probe's words for a file, by program and file, once it ran to a
// verdict.
std::string ProbeOnce(const std::string& module) {
  static std::map<std::pair<std::string, std::string>, std::string> kept;
  const auto key = std::make_pair(ProbeProgram(), module);
  if (auto found = kept.find(key); found != kept.end()) return found->second;
  std::string words = ProbeUnload(ProbeProgram(), module);
  // Matches these words at the start of the text only. Both outcomes come from starting or waiting
  // for the process, not from what the module does, so they are not kept and the next reload
  // probes again.
  if (words.rfind("the probe could not be started", 0) != 0 && words.rfind("the probe did not end", 0) != 0)
    kept.emplace(key, words);
  return words;
}

// The file that holds the module's marker, as the host's handle opens it.
std::string ModuleFile() {
  return ModuleReloader::FileHolding(reinterpret_cast<const void*>(&MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator));
}
}  // namespace

void ModuleSteps::SetProbeProgram(const std::string& program) { ProbeProgram() = program; }

void ModuleSteps::ProbeAhead() {
  const std::string module = ModuleFile();
  if (!ProbeProgram().empty() && !module.empty()) ProbeOnce(module);
}

std::string ModuleSteps::Reload() {
  std::string told = ReloadHere();
  told += "; in a fresh process: ";
  if (ProbeProgram().empty()) return told + "not probed, this host has no probe program";
  // ReloadHere has run by now, and Open records the path even when it fails, so an empty path
  // means that ModuleFile() found no file.
  if (reloader_.Path().empty()) return told + "not probed, no loaded file holds the module";
  return told + ProbeOnce(reloader_.Path());
}

std::string ModuleSteps::ReloadHere() {
  if (!reloader_.IsOpen()) {
    // The host's handle on the file the session plays (loaded already).
    const std::string path = ModuleFile();
    std::string error;
    if (path.empty()) return "the host could not close the module: no loaded file holds it";
    if (!reloader_.Open(path, error)) return "the host could not close the module: " + error;
  }
  // The host's record of dictionary calls is compared by size: 40 entries before and 43 after the
  // reload are told as "3 dictionary calls", and an equal size as the quiet reload.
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
  // The address of the module's own identifier goes along, so that DescribeLookup can tell whether
  // the dictionary's entry is that very object.
  return DescribeLookup(name.c_str(), &IID_VEKIGraphContainerAccess);
}

}  // namespace vek_sandbox
