// Random host sessions in the script language: every command, and the
// values a host may be harsh with (INT_MIN and INT_MAX channels, null and
// repeated objects, lists of unequal sizes, refused interfaces, windows
// closed while coloured, a notification delivered twice, purge cycles, the
// environment switch). The same seed gives the same session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vek_validate {

// The lines of one session of `length` commands.
std::vector<std::string> GenerateSession(std::uint64_t seed, int length);

// The seed of session `index` of a run started with `runSeed`.
std::uint64_t SessionSeed(std::uint64_t runSeed, std::uint64_t index);

}  // namespace vek_validate
