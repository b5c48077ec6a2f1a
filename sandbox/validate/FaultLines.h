// The generator's lines for the module's allocations that fail and the host
// calls that raise: some sessions get a `memory` command that makes the
// module's allocations fail from the n-th on, for the next k, or during the
// next k commands (with a `memory ok` later or not), and some get `raise`
// commands that make a host call of the next command raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vek_validate {

// Inserts such lines among the session's (before a final `exit`).
void AddFaultLines(std::mt19937_64& rng, std::vector<std::string>& lines);

// In one session of 16, a `memory fail-next=K` (K of 28 to 53) right before
// the session's first colouring that lists an object: the colouring that
// builds the palette, whose 54 entries are the command's first allocations.
// The palette then lacks its first K positions until the registry empties,
// the colouring goes through, and its displays and later ones show the
// nearest colour icon of those left, mostly another than the models'
// nearest: the uncertain display of a colour icon, which a fault of the
// other lines meets at a palette's build only in a few sessions of 5,000.
// Drawn from a stream of its own (from the session's seed) once every other
// line is in place, so that each of them stays as the seed gave it.
void AddPaletteFaultLine(std::vector<std::string>& lines, std::uint64_t seed);

// Where a line added before lines[at] goes so that it leaves the fault lines
// just before that line armed for it (`raise` and `memory` arm the next
// command, whatever it is): ahead of them.
std::size_t AheadOfFaultLines(const std::vector<std::string>& lines, std::size_t at);

// The n-th word of a generated line (from 0), or an empty one.
std::string LineWord(const std::string& line, int n);

}  // namespace vek_validate
