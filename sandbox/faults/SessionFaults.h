// A session's memory and raise commands over the module's heap faults and
// the host's raise seam: what the script armed, applied command by command.
//
// The memory commands take effect from the next command: the module's
// allocations fail from the n-th on (FailFrom), for the next k (FailNext),
// or all of them during the next k commands (FailForCommands), until Ok. A
// raise makes the n-th host call that the module makes, inside the calls
// into it of the next command, raise (the host raises std::bad_alloc in a
// call that allocates, its null-handle error in the operations of
// components). Only the module's allocations fail and only calls made
// while the module is being called count: the host's and the sandbox's own
// work goes on.
//
// The driver brackets each command with CommandStarts and CommandEnds, and
// each call into the module with an InModuleCall. Process-wide, like the
// faults it drives: one session at a time.
#pragma once

#include <cstdint>
#include <string>

namespace vek_faults {

class SessionFaults {
public:
  // Installs the heap faults into the loaded module (once; false with the
  // reason when it cannot be done): on Linux the one whose marker the
  // run-time linker finds, else the one that holds the address (on Windows
  // an address the module exported, as its importer sees it).
  static bool Ensure(const void* inModule, std::string& why);

  static void FailFrom(std::int64_t n);
  static void FailNext(std::int64_t k);
  static void FailForCommands(int k);
  static void Ok();
  static void RaiseAt(long n);

  static void CommandStarts();
  static void CommandEnds();
  // The command playing (or the one just played): whether its allocations
  // were armed to fail or a host call to raise; the allocations that failed
  // and whether the armed call raised.
  static bool Disturbed();
  static bool MemoryArmed();
  static bool RaiseArmed();
  static std::int64_t Failures();
  static bool Raised();
  // Whether the next command plays with allocations armed to fail, or with
  // a host call armed to raise.
  static bool ArmedForNext();
  static bool RaiseForNext();

  // Around one call into the module: arms the host's raise seam for what
  // remains of the command's count.
  class InModuleCall {
  public:
    InModuleCall();
    ~InModuleCall();
    InModuleCall(const InModuleCall&) = delete;
    InModuleCall& operator=(const InModuleCall&) = delete;

  private:
    bool armed_ = false;
  };

  // For a session that unloads and loads the module again: before the
  // unload the module's import is given back; after the load it is patched
  // again (a new load has new slots) if it was, in the module that holds
  // the address (as Ensure finds it), and nothing fails until the script
  // arms it again.
  static void ModuleUnloading();
  static bool ModuleLoaded(const void* inModule, std::string& why);
};

}  // namespace vek_faults
