#include "VEKSystem.h"

#include <cstdlib>
#include <vector>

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
}  // namespace

const char* VEKGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

int VEKCallOnExit(int (*handler)(int), int argument) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (!handler) return -1;
  Handlers().push_back({handler, argument});
  return 0;
}

int VEKHostTesting::RunExitHandlers() {
  int ran = 0;
  // A handler may register another one; it runs in this same pass.
  while (!Handlers().empty()) {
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
