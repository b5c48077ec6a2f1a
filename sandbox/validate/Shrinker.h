// Makes a disagreeing session small enough to read: drops commands (in
// halves, then quarters, down to single lines), drops elements of lists and
// objects of colourings, and simplifies numbers, as long as the session
// still parses and still disagrees on the same observable.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SessionPlayer.h"

namespace vek_validate {

// Plays the lines; a disagreement, or none when they agree or do not parse.
using SessionTest = std::function<std::optional<Disagreement>(const std::vector<std::string>& lines)>;

struct Shrunk {
  std::vector<std::string> lines;
  Disagreement disagreement;
  int tries = 0;  // sessions played while shrinking
};

Shrunk Shrink(const std::vector<std::string>& lines, const Disagreement& found, const SessionTest& test);

}  // namespace vek_validate
