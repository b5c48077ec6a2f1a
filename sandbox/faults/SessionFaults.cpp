/*
 * Holds the armed faults in process-wide variables and applies them command by command.
 * CommandStarts turns pending requests into the state of the command playing, InModuleCall spends
 * the raise count across calls into the module, and CommandEnds freezes the failure count for
 * later queries. Memory faults go through ModuleHeapFaults and reach the module only once Ensure
 * has succeeded; raises go through VEKHostTesting.
 */
#include "SessionFaults.h"

#include "ModuleHeapFaults.h"
#include "VEKHostTesting.h"

namespace vek_faults {

namespace {

bool g_installed = false;     // into the module now
bool g_wasInstalled = false;  // before an unload
int g_spanLeft = 0;           // commands of a FailForCommands still to come
bool g_spanCounting = false;  // the command playing is one of them
long g_raiseNext = 0;         // armed for the next command
long g_raiseLeft = 0;         // of the command playing: host calls still to make before the raise
bool g_memoryArmed = false, g_raiseArmed = false, g_raised = false;
std::int64_t g_failuresBefore = 0, g_failures = 0;
bool g_inCommand = false;

}  // namespace

bool SessionFaults::Ensure(const void* inModule, std::string& why) {
  // Installing again would reset the allocation counts and disarm, so an existing installation is
  // left as it is.
  if (g_installed) return true;
  void* module = ModuleHeapFaults::LoadedModuleOf(inModule, why);
  g_installed = module && ModuleHeapFaults::Install(module, why);
  return g_installed;
}

void SessionFaults::FailFrom(std::int64_t n) {
  g_spanLeft = 0;
  ModuleHeapFaults::FailFrom(n);
}

void SessionFaults::FailNext(std::int64_t k) {
  g_spanLeft = 0;
  ModuleHeapFaults::FailFor(k);
}

void SessionFaults::FailForCommands(int k) {
  // Drops any earlier arming at once; the span itself is armed by CommandStarts.
  ModuleHeapFaults::Disarm();
  g_spanLeft = k;
}

void SessionFaults::Ok() {
  g_spanLeft = 0;
  ModuleHeapFaults::Disarm();
}

void SessionFaults::RaiseAt(long n) { g_raiseNext = n; }

void SessionFaults::CommandStarts() {
  g_spanCounting = g_spanLeft > 0;
  if (g_spanCounting) ModuleHeapFaults::FailFrom(1);
  // Sampled at the start because a FailFor range can run out before the command ends, and the
  // command still counts as disturbed.
  g_memoryArmed = g_installed && ModuleHeapFaults::Armed();
  g_raiseLeft = g_raiseNext;
  g_raiseNext = 0;
  g_raiseArmed = g_raiseLeft > 0;
  g_raised = false;
  g_failuresBefore = g_installed ? ModuleHeapFaults::Failures() : 0;
  g_failures = 0;
  g_inCommand = true;
}

void SessionFaults::CommandEnds() {
  if (!g_inCommand) return;
  g_inCommand = false;
  g_failures = g_installed ? ModuleHeapFaults::Failures() - g_failuresBefore : 0;
  // With k = 2, the first command leaves 1 and the faults stay armed; the second reaches 0 and
  // disarms.
  if (g_spanCounting && --g_spanLeft == 0) ModuleHeapFaults::Disarm();
  g_spanCounting = false;
  g_raiseLeft = 0;
}

bool SessionFaults::Disturbed() { return g_memoryArmed || g_failures > 0 || g_raiseArmed; }
bool SessionFaults::MemoryArmed() { return g_memoryArmed; }
bool SessionFaults::RaiseArmed() { return g_raiseArmed; }
std::int64_t SessionFaults::Failures() {
  return g_inCommand && g_installed ? ModuleHeapFaults::Failures() - g_failuresBefore : g_failures;
}
bool SessionFaults::Raised() { return g_raised; }
bool SessionFaults::ArmedForNext() { return g_spanLeft > 0 || (g_installed && ModuleHeapFaults::Armed()); }
bool SessionFaults::RaiseForNext() { return g_raiseNext > 0; }

SessionFaults::InModuleCall::InModuleCall() {
  if (!g_inCommand || g_raiseLeft <= 0) return;
  VEKHostTesting::RaiseAtHostCall(g_raiseLeft);
  armed_ = true;
}

SessionFaults::InModuleCall::~InModuleCall() {
  if (!armed_) return;
  if (VEKHostTesting::HostCallRaised()) {
    g_raised = true;
    g_raiseLeft = 0;
  } else {
    // The count carries over between module calls: armed for 5, a call that makes 3 host calls
    // leaves 2 for the next InModuleCall.
    g_raiseLeft -= VEKHostTesting::HostCallsCounted();
  }
  VEKHostTesting::RaiseAtHostCall(0);
}

void SessionFaults::ModuleUnloading() {
  g_wasInstalled = g_installed;
  g_spanLeft = 0;
  if (g_installed) ModuleHeapFaults::Uninstall();
  g_installed = false;
}

bool SessionFaults::ModuleLoaded(const void* inModule, std::string& why) {
  // With no installation before the unload there is nothing to restore, which counts as success.
  if (!g_wasInstalled) return true;
  g_wasInstalled = false;
  return Ensure(inModule, why);
}

}  // namespace vek_faults
