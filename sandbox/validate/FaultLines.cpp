#include "FaultLines.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vek_validate {

namespace {

int Below(std::mt19937_64& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

}  // namespace

void AddFaultLines(std::mt19937_64& rng, std::vector<std::string>& lines) {
  const bool memory = Below(rng, 4) == 0, raise = Below(rng, 4) == 0;
  if (!memory && !raise) return;
  const bool exits = !lines.empty() && lines.back() == "exit";
  const std::size_t end = lines.size() - (exits ? 1 : 0);
  auto at = [&](std::size_t from, std::size_t to) {  // a place in [from, to]
    return from + static_cast<std::size_t>(Below(rng, static_cast<int>(to - from + 1)));
  };
  // Two times in three the faults start right before a command that allocates
  // (a colouring, a cache write or a notification that writes), so that a
  // small count meets each of its allocations.
  std::vector<std::size_t> allocating;
  for (std::size_t i = 0; i < end; ++i)
    for (const char* verb : {"color ", "write", "lock ", "unlock ", "refresh ", "register "})
      if (lines[i].rfind(verb, 0) == 0) allocating.push_back(i);
  auto before = [&] {
    if (allocating.empty() || Below(rng, 3) == 0) return at(0, end);
    return allocating[static_cast<std::size_t>(Below(rng, static_cast<int>(allocating.size())))];
  };
  std::vector<std::pair<std::size_t, std::string>> added;
  if (memory) {
    const std::size_t start = before();
    switch (Below(rng, 4)) {
      case 0:
      case 1:
        // Few allocations succeed before the failures, so that they meet
        // every allocation of a colouring or a write in some session.
        added.emplace_back(start, "memory fail-from=" + std::to_string(1 + Below(rng, 4)));
        // Over after the next command, later, or never.
        if (Below(rng, 3) != 0)
          added.emplace_back(Below(rng, 2) ? std::min(start + 1, end) : at(start, end), "memory ok");
        break;
      case 2:
        added.emplace_back(start, "memory fail-next=" + std::to_string(1 + Below(rng, 4)));
        break;
      default:
        added.emplace_back(start, "memory fail-for=" + std::to_string(1 + Below(rng, 3)));
        break;
    }
  }
  if (raise)
    for (int n = 1 + Below(rng, 2); n > 0; --n) {
      std::string line = "raise at=" + std::to_string(1 + Below(rng, 6));
      added.emplace_back(before(), std::move(line));
    }
  // From the last place to the first, so that each place holds (and of two
  // at one place, the one added first comes first).
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = added.size(); i-- > 0;)
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(added[i].first), added[i].second);
}

void AddPaletteFaultLine(std::vector<std::string>& lines, std::uint64_t seed) {
  std::mt19937_64 rng(seed ^ 0x3C6EF372FE94F82Bull);
  if (Below(rng, 16) != 0) return;
  const int missing = 28 + Below(rng, 26);
  // A colouring with at least one object (`null` included): `color W` alone
  // and `color W list=null` return before the palette.
  auto listsObject = [](const std::string& line) {
    if (line.rfind("color ", 0) != 0) return false;
    const std::size_t window = line.find(' ', 6);
    return window != std::string::npos && line.compare(window + 1, std::string::npos, "list=null") != 0;
  };
  const auto first = std::find_if(lines.begin(), lines.end(), listsObject);
  if (first == lines.end()) return;
  const std::size_t at = AheadOfFaultLines(lines, static_cast<std::size_t>(first - lines.begin()));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), "memory fail-next=" + std::to_string(missing));
}

std::size_t AheadOfFaultLines(const std::vector<std::string>& lines, std::size_t at) {
  while (at > 0 && (lines[at - 1].rfind("raise ", 0) == 0 || lines[at - 1].rfind("memory ", 0) == 0)) --at;
  return at;
}

std::string LineWord(const std::string& line, int n) {
  std::size_t start = 0;
  for (int i = 0;; ++i) {
    start = line.find_first_not_of(' ', start);
    if (start == std::string::npos) return {};
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (i == n) return line.substr(start, end - start);
    start = end;
  }
}

}  // namespace vek_validate
