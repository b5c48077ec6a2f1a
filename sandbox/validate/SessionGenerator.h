// Random host sessions in the script language: every command, and the
// values a host may be harsh with (INT_MIN and INT_MAX channels, null and
// repeated objects, lists of unequal sizes, refused interfaces, windows
// closed while coloured, a notification delivered twice, purge cycles, the
// environment switch, every answer of the host the module reads). Each
// session draws its own subset of command kinds and its own small pools of
// windows, objects, colours and users, and plays earlier commands again on
// purpose: a colouring after its reset, a registration after its
// unregistration, a notification's content, the same answers. Colours
// include channels just out of range beside every reference colour that the
// module's full scan can answer with. One session in a hundred first fills
// the module's tables (hundreds of windows, containers or colours) and then
// plays `length` commands more. The same seed gives the same session.
//
// The small-scope sessions: a fixed preamble (2 windows, 3 objects in 2
// containers, 4 nodes, one registration) followed by every sequence of at
// most K commands of a small alphabet, in order of length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vek_validate {

// The lines of one session of `length` commands (more for a large one).
std::vector<std::string> GenerateSession(std::uint64_t seed, int length);

// The seed of session `index` of a run started with `runSeed`.
std::uint64_t SessionSeed(std::uint64_t runSeed, std::uint64_t index);

// The alphabet of the small-scope sessions.
const std::vector<std::string>& ExhaustiveAlphabet();
// How many sessions of 1 to `most` commands it makes.
std::uint64_t ExhaustiveSessions(int most);
// Session `index` (0-based, below ExhaustiveSessions(most)): the preamble,
// then its commands.
std::vector<std::string> ExhaustiveSession(std::uint64_t index, int most);

}  // namespace vek_validate
