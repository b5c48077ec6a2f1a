// The generator's lines for the module's allocations that fail and the host
// calls that raise: some sessions get a `memory` command that makes the
// module's allocations fail from the n-th on, for the next k, or during the
// next k commands (with a `memory ok` later or not), and some get `raise`
// commands that make a host call of the next command raise.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace vek_validate {

// Inserts such lines among the session's (before a final `exit`).
void AddFaultLines(std::mt19937_64& rng, std::vector<std::string>& lines);

}  // namespace vek_validate
