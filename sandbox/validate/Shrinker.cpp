/*
 * Greedy reduction of a disagreeing script, held as text lines. Three passes propose smaller
 * candidates: one cuts whole lines, one cuts words and list elements, one lowers numbers. Accept
 * replays a candidate through the caller's test and keeps it when the same observable still
 * disagrees. The passes share best_, which holds the session given or the last one accepted, so
 * each pass starts from what the one before it left.
 */
#include "Shrinker.h"

#include <cctype>
#include <cstdlib>

namespace vek_validate {

namespace {

class Shrinking {
public:
  Shrinking(const std::vector<std::string>& lines, const Disagreement& found, const SessionTest& test) : test_(test) {
    best_.lines = lines;
    best_.disagreement = found;
  }

  Shrunk Run() {
    // A cut in one pass can open the way for another, so the passes repeat, up to four rounds; a
    // round in which nothing was accepted ends the loop early.
    for (int round = 0; round < 4; ++round) {
      bool changed = DropLines();
      // The pass stands to the left of ||, so it runs even when changed is already true; the other
      // order would skip it.
      changed = DropListElements() || changed;
      changed = SimplifyNumbers() || changed;
      if (!changed) break;
    }
    return best_;
  }

private:
  bool Accept(const std::vector<std::string>& candidate) {
    ++best_.tries;
    std::optional<Disagreement> d = test_(candidate);
    // A candidate that parts on another observable is refused, so the search cannot drift to a
    // different disagreement. The command index and the two values may differ, and are stored with
    // the lines they belong to.
    if (!d || d->what != best_.disagreement.what) return false;
    best_.lines = candidate;
    best_.disagreement = *d;
    return true;
  }

  bool DropLines() {
    bool changed = false;
    // Ten lines give chunks of 5, 2 and 1; the max keeps a single line from giving a chunk of 0.
    for (std::size_t chunk = std::max<std::size_t>(1, best_.lines.size() / 2); chunk >= 1; chunk /= 2) {
      for (std::size_t start = best_.lines.size(); start > 0;) {
        std::size_t from = start >= chunk ? start - chunk : 0;
        std::vector<std::string> candidate = best_.lines;
        candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(from),
                        candidate.begin() + static_cast<std::ptrdiff_t>(start));
        // An empty session is not played, so at least one line is left.
        if (!candidate.empty() && Accept(candidate)) changed = true;
        start = std::min(from, best_.lines.size());
      }
      if (chunk == 1) break;
    }
    return changed;
  }

  static std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      if (end > at) words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    return words;
  }
  static std::string Line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
  }
  bool TryLine(std::size_t i, const std::string& replacement) {
    // Unchanged text would disagree as before and pass for progress, so it is refused without a
    // play.
    if (replacement == best_.lines[i]) return false;
    std::vector<std::string> candidate = best_.lines;
    candidate[i] = replacement;
    return Accept(candidate);
  }

  // Whole objects of a colouring, and single elements of comma lists.
  bool DropListElements() {
    bool changed = false;
    for (std::size_t i = 0; i < best_.lines.size(); ++i) {
      std::vector<std::string> words = Words(best_.lines[i]);
      // Goes down to index 2, so the command word and the word after it stay. The line is split
      // again on each turn because an accepted drop has changed it.
      for (std::size_t w = words.size(); w-- > 2;) {
        std::vector<std::string> fewer = Words(best_.lines[i]);
        if (w >= fewer.size() || fewer[0] != "color" || fewer[w].find('=') != std::string::npos) continue;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(w));
        if (TryLine(i, Line(fewer))) changed = true;
      }
      // Optional key=value words (a required one leaves a line that does not parse).
      for (std::size_t w = Words(best_.lines[i]).size(); w-- > 1;) {
        std::vector<std::string> fewer = Words(best_.lines[i]);
        if (w >= fewer.size() || fewer[w].find('=') == std::string::npos) continue;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(w));
        if (TryLine(i, Line(fewer))) changed = true;
      }
      words = Words(best_.lines[i]);
      for (std::size_t w = 1; w < words.size(); ++w) {
        // Stays on the same word until no single element can go. From 1,2,3 it tries 1,2 first; if
        // that is accepted, the next turn tries 1.
        for (;;) {
          std::vector<std::string> now = Words(best_.lines[i]);
          if (w >= now.size()) break;
          std::string& word = now[w];
          // The list begins after the first = or :, so a=1,2 splits into the prefix a= and the
          // list 1,2; a word with neither is taken whole.
          std::size_t valueStart = word.find_first_of("=:");
          valueStart = valueStart == std::string::npos ? 0 : valueStart + 1;
          std::string prefix = word.substr(0, valueStart), list = word.substr(valueStart);
          if (list.find(',') == std::string::npos) break;
          bool dropped = false;
          std::vector<std::string> parts;
          for (std::size_t at = 0;;) {
            std::size_t comma = list.find(',', at);
            parts.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
          }
          for (std::size_t p = parts.size(); p-- > 0 && !dropped;) {
            std::string joined;
            for (std::size_t q = 0; q < parts.size(); ++q)
              if (q != p) joined += (joined.empty() ? "" : ",") + parts[q];
            std::vector<std::string> candidate = now;
            candidate[w] = prefix + joined;
            if (TryLine(i, Line(candidate))) dropped = changed = true;
          }
          if (!dropped) break;
        }
      }
    }
    return changed;
  }

  // Each number towards 0: 0 itself, then halves.
  bool SimplifyNumbers() {
    bool changed = false;
    for (std::size_t i = 0; i < best_.lines.size(); ++i) {
      for (std::size_t at = 0; at < best_.lines[i].size();) {
        const std::string& line = best_.lines[i];
        // A number counts only right after a colon or a comma; digits in names, after = or after a
        // space are passed over.
        bool starts =
            (std::isdigit(static_cast<unsigned char>(line[at])) ||
             (line[at] == '-' && at + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[at + 1])))) &&
            at > 0 && (line[at - 1] == ':' || line[at - 1] == ',');
        if (!starts) {
          ++at;
          continue;
        }
        std::size_t end = at + 1;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        long long value = std::strtoll(line.substr(at, end - at).c_str(), nullptr, 10);
        // Copies, because an accepted candidate replaces best_.lines, which line refers into.
        std::string head = line.substr(0, at), tail = line.substr(end);
        auto with = [&](long long number) { return std::string(head).append(std::to_string(number)).append(tail); };
        if (value != 0 && TryLine(i, with(0))) {
          value = 0;
          changed = true;
        }
        // Where 0 was refused, 100 is tried as 50, then 25, up to the first refusal. Division
        // truncates towards 0, so -5 becomes -2.
        while (value != 0 && TryLine(i, with(value / 2))) {
          value /= 2;
          changed = true;
        }
        // Resumes just past the number as it now stands, which may have fewer digits than before.
        at = head.size() + std::to_string(value).size();
      }
    }
    return changed;
  }

  const SessionTest& test_;
  Shrunk best_;
};

}  // namespace

Shrunk Shrink(const std::vector<std::string>& lines, const Disagreement& found, const SessionTest& test) {
  return Shrinking(lines, found, test).Run();
}

}  // namespace vek_validate
