// The generator's lines that show one window's tree after another window's
// colouring. A node's icon comes from the first record, in registration
// order, that holds the node's container, whichever window draws it; two
// of the models' outcomes need a second window for that, and the drawn
// sessions meet them in about 6 sessions of 5,000 each:
//  - a container that two windows show, the first one's record coloured:
//    the other window's tree shows the colour icon through that record;
//  - a window coloured, then reset, while another window's colouring puts
//    the flag up: the window's tree meets its own record, plain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vek_validate {

// In one session of 2, one of these, after a colouring X that lists an
// object (the kind drawn first, the other where the session has no place
// for it):
//  - `draw Y` right after it, Y a window that a container declared before
//    shares with X;
//  - `reset Y` before it (ahead of the fault lines that arm it) and `draw Y`
//    right after it, Y another window coloured before and not reset or
//    unregistered since.
// Drawn from a stream of its own (from the session's seed) once every other
// line is in place, so that each of them stays as the seed gave it.
void AddOtherWindowLines(std::vector<std::string>& lines, std::uint64_t seed);

}  // namespace vek_validate
