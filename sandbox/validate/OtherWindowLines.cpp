/*
 * Picks one colouring in a generated session and puts a draw of a second window after it. A single
 * pass tracks which windows share a container and which are coloured, and gathers a candidate
 * place for each colouring and fitting second window. The lines change only after that pass, so
 * the gathered indices still hold.
 */
#include "OtherWindowLines.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "FaultLines.h"

namespace vek_validate {

namespace {

// The windows of a `container C in=W,...` line.
std::vector<std::string> ContainerWindows(const std::string& line) {
  std::vector<std::string> windows;
  const std::string in = LineWord(line, 2);
  if (in.rfind("in=", 0) != 0) return windows;
  // For in=w1,w2 the last turn finds no comma, ends at size 8 and sets from to 9, which stops the
  // loop. A bare in= gives one empty name.
  for (std::size_t from = 3; from <= in.size();) {
    const std::size_t comma = std::min(in.find(',', from), in.size());
    windows.push_back(in.substr(from, comma - from));
    from = comma + 1;
  }
  return windows;
}

int Below(std::mt19937_64& rng, std::size_t n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); }

}  // namespace

void AddOtherWindowLines(std::vector<std::string>& lines, std::uint64_t seed) {
  std::mt19937_64 rng(seed ^ 0x510E527FADE682D1ull);
  if (Below(rng, 2) != 0) return;
  const bool plainFirst = Below(rng, 2) == 0;
  // The places: after the colouring at the index, window Y's tree.
  std::vector<std::pair<std::size_t, std::string>> shared, plain;
  std::map<std::string, std::set<std::string>> sharing;  // a window's partners in a container
  std::set<std::string> coloured;                        // and not reset or unregistered since
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string verb = LineWord(lines[i], 0);
    const std::string window = LineWord(lines[i], 1);
    if (verb == "container") {
      const std::vector<std::string> windows = ContainerWindows(lines[i]);
      for (const std::string& a : windows)
        for (const std::string& b : windows)
          if (a != b) sharing[a].insert(b);
    } else if (verb == "reset" || verb == "unregister") {
      coloured.erase(window);
    } else if (verb == "color") {
      const std::string first = LineWord(lines[i], 2);
      if (first.empty() || first == "list=null") continue;
      for (const std::string& other : sharing[window]) shared.emplace_back(i, other);
      for (const std::string& other : coloured)
        if (other != window) plain.emplace_back(i, other);
      coloured.insert(window);
    }
  }
  // The kind drawn first is used if it has a place, otherwise the other one; when neither has any,
  // places is empty and the session stays as it was.
  const bool usePlain = plainFirst ? !plain.empty() : shared.empty();
  const std::vector<std::pair<std::size_t, std::string>>& places = usePlain ? plain : shared;
  if (places.empty()) return;
  const auto [at, other] = places[static_cast<std::size_t>(Below(rng, places.size()))];
  // The later insertion goes first, while at still points at the colouring. With the colouring at
  // 5, the draw lands at 6; the reset then goes in at 5 or earlier and moves both down by one.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at + 1), "draw " + other);
  if (usePlain)
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(AheadOfFaultLines(lines, at)), "reset " + other);
}

}  // namespace vek_validate
