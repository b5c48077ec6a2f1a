// Every test program runs through this library's main: a test during which
// the host logged a fault fails, with the faults listed, and so does the
// program when faults are logged outside any test.
#pragma once

#include <string>
#include <vector>

// The faults logged so far, which are then forgotten: for tests that make
// the host report a fault on purpose.
std::vector<std::string> TakeHostFaults();
