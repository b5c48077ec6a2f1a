// A failed check in a fuzz target: says what broke, then aborts so that
// libFuzzer records the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "VEKHostTesting.h"

#define VEK_FUZZ_CHECK(condition, ...)                                                   \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                 \
      std::fputc('\n', stderr);                                                          \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// An input during which the host logged a fault (each printed when it
// happened) fails like a failed check.
#define VEK_FUZZ_CHECK_NO_HOST_FAULT()                                                 \
  VEK_FUZZ_CHECK(VEKHostTesting::HostFaults().empty(), "the host logged %zu fault(s)", \
                 VEKHostTesting::HostFaults().size())
