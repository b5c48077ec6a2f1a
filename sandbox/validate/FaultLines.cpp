#include "FaultLines.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vek_validate {

namespace {

int Below(std::mt19937_64& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

}  // namespace

void AddFaultLines(std::mt19937_64& rng, std::vector<std::string>& lines) {
  const bool memory = Below(rng, 5) == 0, raise = Below(rng, 6) == 0;
  if (!memory && !raise) return;
  const bool exits = !lines.empty() && lines.back() == "exit";
  const std::size_t end = lines.size() - (exits ? 1 : 0);
  auto at = [&](std::size_t from, std::size_t to) {  // a place in [from, to]
    return from + static_cast<std::size_t>(Below(rng, static_cast<int>(to - from + 1)));
  };
  std::vector<std::pair<std::size_t, std::string>> added;
  if (memory) {
    const std::size_t start = at(0, end);
    switch (Below(rng, 3)) {
      case 0:
        // Few allocations succeed before the failures, so that they meet
        // every allocation of a colouring or a write in some session.
        added.emplace_back(start, "memory fail-from=" + std::to_string(1 + Below(rng, 8)));
        if (Below(rng, 3) != 0) added.emplace_back(at(start, end), "memory ok");
        break;
      case 1:
        added.emplace_back(start, "memory fail-next=" + std::to_string(1 + Below(rng, 4)));
        break;
      default:
        added.emplace_back(start, "memory fail-for=" + std::to_string(1 + Below(rng, 3)));
        break;
    }
  }
  if (raise)
    for (int n = 1 + Below(rng, 2); n > 0; --n) added.emplace_back(at(0, end), "raise at=" + std::to_string(1 + Below(rng, 8)));
  // From the last place to the first, so that each place holds (and of two
  // at one place, the one added first comes first).
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = added.size(); i-- > 0;)
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(added[i].first), added[i].second);
}

}  // namespace vek_validate
