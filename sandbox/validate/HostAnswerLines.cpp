#include "HostAnswerLines.h"

#include <cstddef>
#include <random>

#include "FaultLines.h"

namespace vek_validate {

namespace {

class Answers {
public:
  explicit Answers(std::uint64_t seed) : rng_(seed ^ 0x9E3779B97F4A7C15ull) {}

  std::vector<std::string> Add(std::vector<std::string> session) {
    // Half the sessions keep the host's plain answers.
    if (Chance(2) || session.empty()) return session;
    const std::size_t length = session.size();
    const bool exits = session.back() == "exit";
    std::vector<std::string> out;
    out.reserve(length + 8);
    std::vector<std::string> windows, components;
    int extra = 1 + Below(4);
    // Where the extra lines go: before a line, never after the exit.
    const std::size_t playable = exits ? length - 1 : length;
    for (std::size_t i = 0; i < length; ++i) {
      std::string line = session[i];
      const std::string verb = LineWord(line, 0);
      // Most answers come just before a command that makes the module ask.
      if (i < playable && extra > 0) {
        std::string before = Before(verb, line, windows);
        if (before.empty() && i > 0 && Chance(static_cast<int>(playable))) before = Line(windows, components);
        if (!before.empty()) {
          --extra;
          out.push_back(std::move(before));
        }
      }
      if (verb == "lock" || verb == "unlock") line = Notification(std::move(line));
      out.push_back(line);
      if (verb == "open") Remember(windows, LineWord(line, 1));
      if (verb == "component") {
        const std::string name = LineWord(line, 1);
        Remember(components, name);
        // What identifies a component is chosen as it is made, before the
        // cache meets it, and kept.
        if (Chance(4)) {
          const std::string code = Code();
          const char* key = Chance(2) ? " component=" : " identificator=";
          std::string answer = "component-answers " + name;
          out.push_back(answer.append(key).append(code));
        }
      }
    }
    // As long as it was: the last commands before the exit give way.
    while (out.size() > length) out.erase(out.end() - (exits ? 2 : 1));
    return out;
  }

private:
  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int oneIn) { return Below(oneIn) == 0; }
  const std::string& Pick(const std::vector<std::string>& items) {
    return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
  }
  static void Remember(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
      if (n == name) return;
    names.push_back(name);
  }
  // A class of code first (E_FAIL, another failure, S_OK, another
  // success), then a code of it, so that each class comes as often.
  std::string Code() {
    const std::vector<std::string>& codes = HostAnswerCodes();
    switch (Below(4)) {
      case 0:
        return codes[0];
      case 1:
        return codes[1 + static_cast<std::size_t>(Below(4))];
      case 2:
        return codes[5];
      default:
        return codes[6 + static_cast<std::size_t>(Below(3))];
    }
  }

  // An answer for the call the module is about to make, now and then: the
  // coloured window's container access or a coloured object's redraw, the
  // compass's queries, the purge's space and Resolve, the event manager of
  // the service the first read makes.
  std::string Before(const std::string& verb, const std::string& line, const std::vector<std::string>& windows) {
    if (verb == "end-transaction") {
      if (!Chance(2)) return {};
      if (Chance(2)) return "host resolve-result=" + Code();
      const char* withFailure = Chance(3) ? "" : " space-with-failure=yes";
      return "host space-result=" + Code() + withFailure;
    }
    if (!Chance(5)) return {};
    if (verb == "color") {
      const std::string window = LineWord(line, 1), object = LineWord(line, 2);
      const std::string name = object.substr(0, object.find(':'));
      if (!name.empty() && name != "null" && name.find('=') == std::string::npos && Chance(3))
        return "component-answers " + name + " redraw=" + Code();
      return "answers " + window + " access=" + Code();
    }
    if ((verb == "activate" || verb == "refresh-compass") && !windows.empty()) {
      const std::string code = Code();
      const char* key = Chance(2) ? " behavior=" : " customization=";
      return "answers " + Pick(windows) + key + code;
    }
    if (verb == "read") return "host event-manager-result=" + Code();
    return {};
  }

  // A lock or unlock of a derived class, or whose ListObjects answers
  // another code.
  std::string Notification(std::string line) {
    if (Chance(6)) line += " class=derived";
    if (line.find(" list-result=") == std::string::npos && Chance(5)) line += " list-result=" + Code();
    return line;
  }

  std::string Line(const std::vector<std::string>& windows, const std::vector<std::string>& components) {
    switch (Below(9)) {
      case 0:
      case 1:
        if (!windows.empty()) {
          static const char* const keys[] = {" access=", " behavior=", " customization=", " update="};
          const std::string code = Code();
          const char* key = keys[Below(4)];
          return "answers " + Pick(windows) + key + code;
        }
        return "host-service";
      case 2:
        if (!components.empty()) {
          const std::string code = Code();
          return "component-answers " + Pick(components) + " redraw=" + code;
        }
        return "host-service";
      case 3:
        return "host event-manager-result=" + Code();
      case 4: {
        const char* withFailure = Chance(2) ? " space-with-failure=yes" : "";
        return "host space-result=" + Code() + withFailure;
      }
      case 5:
        return "host resolve-result=" + Code();
      case 6:
        return "host event-manager-result=S_OK space-result=S_OK resolve-result=S_OK";
      default:
        return "host-service";
    }
  }

  std::mt19937_64 rng_;
};

}  // namespace

const std::vector<std::string>& HostAnswerCodes() {
  static const std::vector<std::string> codes = {"E_FAIL", "E_NOINTERFACE", "E_UNEXPECTED", "-1",        "INT_MIN",
                                                 "S_OK",   "S_FALSE",       "INT_MAX",      "0x7FFF0002"};
  return codes;
}

std::vector<std::string> AddHostAnswerLines(std::vector<std::string> session, std::uint64_t seed) {
  return Answers(seed).Add(std::move(session));
}

void AddPurgeAnswerLine(std::vector<std::string>& lines, std::uint64_t seed) {
  std::mt19937_64 rng(seed ^ 0xA54FF53A5F1D36F1ull);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  if (below(4) != 0) return;
  // E_FAIL, another failure or a positive success, each as often.
  const std::vector<std::string>& codes = HostAnswerCodes();
  std::size_t code = 0;
  const int kind = below(3);
  if (kind == 1) code = 1 + static_cast<std::size_t>(below(4));
  if (kind == 2) code = 6 + static_cast<std::size_t>(below(3));
  bool written = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string verb = LineWord(lines[i], 0);
    if (verb == "write" || verb == "write-or-reset" || verb == "lock" || verb == "unlock") written = true;
    if (written && verb == "end-transaction") {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(AheadOfFaultLines(lines, i)),
                   "host resolve-result=" + codes[code]);
      return;
    }
  }
}

}  // namespace vek_validate
