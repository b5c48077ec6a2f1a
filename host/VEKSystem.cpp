#include "VEKSystem.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "VEKHostInternal.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace {
struct ExitHandler {
  int (*handler)(int);
  int argument;
};
std::vector<ExitHandler>& Handlers() {
  static std::vector<ExitHandler> handlers;
  return handlers;
}
long g_lRefuseExitHandlerIn = 0;  // calls to go until the refused one; 0: none
std::map<std::string, long>& Lookups() {
  static std::map<std::string, long> lookups;
  return lookups;
}
}  // namespace

const char* VEKGetEnv(const char* name) {
  if (!name) return nullptr;
  ++Lookups()[name];
  return std::getenv(name);
}

long VEKHostTesting::EnvironmentLookups(const char* name) {
  // Uses find, not [], so that asking for a count adds no entry.
  auto it = Lookups().find(name ? name : "");
  return it == Lookups().end() ? 0 : it->second;
}

int VEKCallOnExit(int (*handler)(int), int argument) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (!handler) return -1;
  if (g_lRefuseExitHandlerIn > 0 && --g_lRefuseExitHandlerIn == 0) return -1;
  Handlers().push_back({handler, argument});
  return 0;
}

void VEKHostTesting::RefuseExitHandler(long n) { g_lRefuseExitHandlerIn = n > 0 ? n : 0; }

int VEKHostTesting::RunExitHandlers() {
  int ran = 0;
  // A handler may register another one; it runs in this same pass.
  while (!Handlers().empty()) {
    // Copied and removed before the call, because a handler that registers another may reallocate
    // the vector.
    ExitHandler h = Handlers().back();
    Handlers().pop_back();
    h.handler(h.argument);
    ++ran;
  }
  return ran;
}

int VEKHostTesting::ExitHandlerCount() { return static_cast<int>(Handlers().size()); }

void VEKHostTesting::ExitHost() {
  RunExitHandlers();
  RunDelayedDestructions();
}
