// Makes the module's own allocations fail, in the shipped module, without a
// test build. The module takes every block of its own heap from the C++
// run-time's `operator new(std::size_t, const std::nothrow_t&)`, which it
// imports; Install points the loaded module's import of that function (its
// GOT slot on Linux, its import address table entry on Windows) at a
// function of this library that counts each allocation and, when armed,
// yields null instead of forwarding it. Nothing else is touched: the host's,
// the sandbox's and the run-time's own allocations go on as before, and so
// does the module's operator delete.
//
// One module at a time, for the whole process. The counts and the arming
// are plain process-wide state: call from the thread that drives the module.
#pragma once

#include <cstdint>
#include <string>

namespace vek_faults {

class ModuleHeapFaults {
public:
  // Patches the module loaded as handle (dlopen's handle on Linux, its
  // HMODULE on Windows). False, with the reason in why, when the module
  // imports no nothrow operator new or its import cannot be patched. The
  // allocations are counted from here, and nothing fails until armed. A
  // second Install (of the same module, or of another after Uninstall)
  // starts the counts again.
  static bool Install(void* moduleHandle, std::string& why);
  // The handle of the loaded module to Install into: on Linux the one whose
  // marker the run-time linker finds (an executable may hold a copy of the
  // module's data, or a stub of its function, at the address its caller
  // took), else the one that holds the address; on Windows the one that
  // holds the address (one the module exported, as its importer sees it).
  // Null, with the reason in why, when there is none.
  static void* LoadedModuleOf(const void* address, std::string& why);
  // Gives the module its import back. Call it before the module is
  // unloaded (and Install again after a reload: a new load has new slots).
  static void Uninstall();
  static bool Installed();

  // The n-th next allocation of the module (1: the next) and every one
  // after it fail, until Disarm. n < 1 counts as 1.
  static void FailFrom(std::int64_t n);
  // The next k allocations fail, then they succeed again (k <= 0: none).
  static void FailFor(std::int64_t k);
  // Every allocation succeeds again.
  static void Disarm();
  static bool Armed();

  // Allocations the module asked for since Install, and those made to fail.
  static std::int64_t Allocations();
  static std::int64_t Failures();
};

}  // namespace vek_faults
