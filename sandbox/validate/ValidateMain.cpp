// `vek-sandbox --validate`: random sessions (or, with --exhaustive, every
// small one) played against the loaded module and the reference models; the
// first disagreement is shrunk and printed as a script that
// `vek-sandbox SCRIPT` replays. --coverage reports the models' transitions
// the run reached.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ModelCoverage.h"
#include "ModuleSteps.h"
#include "ProbeProcess.h"
#include "SandboxScript.h"
#include "SandboxSessionEntry.h"
#include "SessionFaults.h"
#include "SessionGenerator.h"
#include "SessionIsolation.h"
#include "Shrinker.h"
#include "VEKCompassNavigatorMarker.h"
#include "VEKNavigationTree.h"
#include "ValidateEntry.h"

namespace vek_validate {

namespace {

using Clock = std::chrono::steady_clock;

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The test handed to Shrink. Lines that do not parse and lines that agree both give nullopt, so
// the shrinker may propose broken lines freely. No coverage array is passed, so these replays do
// not add to the run's counts.
std::optional<Disagreement> Test(const std::vector<std::string>& lines) {
  vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(Text(lines), "session");
  if (parsed.error) return std::nullopt;
  SessionOutcome outcome = PlayIsolated(parsed.commands, *parsed.names);
  if (outcome.agreed) return std::nullopt;
  return outcome.disagreement;
}

// A disagreement on the references held shows in no transcript. Reading
// every component at the end often turns it into one that does (a record
// kept or made that should not be): that longer session is shrunk instead.
// When the reads show nothing, every component is first written locked by a
// user of its own name: a record that answers for two components (one
// replaced the other's) then shows the other's user.
void MakeVisible(std::vector<std::string>& lines, Disagreement& d) {
  if (d.what != "references") return;
  std::vector<std::string> components;
  for (const std::string& line : lines)
    if (line.rfind("component ", 0) == 0) {
      std::size_t end = line.find(' ', 10);
      components.push_back(line.substr(10, end == std::string::npos ? std::string::npos : end - 10));
    }
  if (components.empty()) return;
  const bool exits = !lines.empty() && lines.back() == "exit";
  for (const bool written : {false, true}) {
    std::vector<std::string> probed = lines;
    if (exits) probed.pop_back();
    if (written) {
      std::string names, statuses;
      for (const std::string& c : components) {
        names += (names.empty() ? "" : ",") + c;
        statuses += statuses.empty() ? "true" : ",true";
      }
      probed.push_back(
          std::string("write ").append(names).append(" users=").append(names).append(" statuses=").append(statuses));
    }
    for (const std::string& c : components) probed.push_back("read " + c);
    if (exits) probed.emplace_back("exit");
    std::optional<Disagreement> visible = Test(probed);
    if (!visible || visible->what == "references") continue;
    lines = std::move(probed);
    d = *visible;
    return;
  }
}

// A hang or a crash stops the session at the command it was playing: the
// commands after it never ran, and go before shrinking (a hang costs the
// time limit at each try).
void CutAfter(std::vector<std::string>& lines, const Disagreement& d) {
  if ((d.what != "hang" && d.what != "crash") || d.command < 0) return;
  vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(Text(lines), "session");
  if (parsed.error || static_cast<std::size_t>(d.command) >= parsed.commands.size()) return;
  const auto line = static_cast<std::size_t>(parsed.commands[static_cast<std::size_t>(d.command)].line);
  if (line >= 1 && line < lines.size()) lines.resize(line);
}

// Shrinks a hang with a shorter limit: a try that hangs costs the whole
// limit, and most tries of a hang do. The limit while shrinking is five
// times the slowest session that agreed, within a floor that a loaded
// machine does not reach and the run's own limit; the shrunk script is then
// played once more with the run's limit, and kept only when it still hangs.
Shrunk ShrinkHang(const std::vector<std::string>& lines, const Disagreement& d, double slowestAgreed) {
#if defined(_WIN32)
  constexpr double kFloor = 1.0;  // a child is a program started again: about 0.2 s under Wine
#else
  constexpr double kFloor = 0.25;
#endif
  const double limit = SessionTimeout();
  SetSessionTimeout(std::min(limit, std::max(kFloor, 5 * slowestAgreed)));
  Shrunk shrunk = Shrink(lines, d, Test);
  SetSessionTimeout(limit);
  ++shrunk.tries;
  std::optional<Disagreement> confirmed = Test(shrunk.lines);
  if (confirmed && confirmed->what == "hang") {
    shrunk.disagreement = *confirmed;
  } else {
    shrunk.lines = lines;
    shrunk.disagreement = d;
  }
  return shrunk;
}

// The shrunk session as a script: where module and model part is said in
// comments just before that command, so the script explains itself.
std::string Report(const Shrunk& shrunk, const VEKValidateOptions& o, unsigned long long session, int original) {
  const Disagreement& d = shrunk.disagreement;
  // A random session follows from the seed, the length and its number, an exhaustive one from the
  // length limit and its number, so the header names just these.
  std::string run = o.exhaustive > 0 ? "--exhaustive " + std::to_string(o.exhaustive)
                                     : "--seed " + std::to_string(o.seed) + " --length " + std::to_string(o.length);
  std::string out = "# vek-sandbox --validate " + run + ": session " + std::to_string(session + 1) + " disagrees (" +
                    d.what + ").\n# Shrunk from " + std::to_string(original) + " to " +
                    std::to_string(shrunk.lines.size()) + " lines in " + std::to_string(shrunk.tries) + " tries.\n";
  // The parser numbers commands as they stand, comments excluded.
  vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(Text(shrunk.lines), "session");
  // Turns the index of the command into its line in the script. An index of -1, or one past the
  // parsed commands, gives -1 and sends the explanation to the end of the report.
  int partingLine = d.command >= 0 && static_cast<std::size_t>(d.command) < parsed.commands.size()
                        ? parsed.commands[static_cast<std::size_t>(d.command)].line
                        : -1;
  auto explain = [&](const char* where) {
    return std::string("# ") + where + " the module and the model part (" + d.what + "):\n#   module: " + d.module +
           "\n#   model:  " + d.model + "\n";
  };
  for (std::size_t i = 0; i < shrunk.lines.size(); ++i) {
    if (static_cast<int>(i) + 1 == partingLine) out += explain("At the next command");
    out += shrunk.lines[i] + "\n";
  }
  if (partingLine < 0) out += explain("At the end of the session");
  return out;
}

// What the run reached of the models, and what it never did. False when a
// reachable one was never reached.
bool CoverageReport(const std::uint64_t* counts) {
  int reached = 0, reachable = 0;
  std::string missed;
  for (int i = 0; i < vek_model::kReachCount; ++i) {
    const vek_model::ReachInfo& info = vek_model::Describe(i);
    // Entries marked unreachable enter neither number, so a full result does not depend on them.
    if (info.unreachable) continue;
    ++reachable;
    if (counts[i]) {
      ++reached;
    } else {
      missed += std::string("  never: ") + info.name + "\n";
    }
  }
  std::printf("coverage: %d of %d reachable transitions and outcomes of the models reached\n", reached, reachable);
  for (int i = 0; i < vek_model::kReachCount; ++i) {
    const vek_model::ReachInfo& info = vek_model::Describe(i);
    if (info.unreachable)
      std::printf("  %12s  %s (unreachable: %s)\n", "-", info.name, info.unreachable);
    else
      std::printf("  %12llu  %s\n", static_cast<unsigned long long>(counts[i]), info.name);
  }
  // The missed names come after the whole table, where a long listing does not bury them.
  std::fputs(missed.c_str(), stdout);
  return reached == reachable;
}

// What each session's child would otherwise find or build again on its own,
// done once before the children are forked, so that they inherit it: the
// host's catalogue of image names, the unload probe's words for the
// module's file, and the module's import of operator new patched (unarmed,
// it only counts). On Windows each child is a program
// of its own and inherits nothing.
void PrepareForChildren() {
#if !defined(_WIN32)
  // The host's catalogue of image names (the palette's icons and the
  // placeholder), built at its first use: a fifth of a short session's work.
  static_cast<void>(VEKGraphNode::isPixmapNameValid(nullptr));
  vek_sandbox::ModuleSteps::ProbeAhead();
  std::string why;
  static_cast<void>(vek_faults::SessionFaults::Ensure(
      reinterpret_cast<const void*>(&MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator), why));
#endif
}

}  // namespace

}  // namespace vek_validate

extern "C" VEK_SANDBOX_SESSION_API int VEKSandboxValidateMain(const VEKValidateOptions* options) {
  using namespace vek_validate;
  const VEKValidateOptions& o = *options;
  // A reload's unload is played again by this program in a fresh process.
  vek_sandbox::ModuleSteps::SetProbeProgram(vek_sandbox::ThisProgram());
  if (o.sessionChild) return ServeChildSession(o.coverage != 0);
  if (!IsolationAvailable()) {
    std::fputs("vek-sandbox: --validate needs a process per session, which this platform's build lacks\n", stderr);
    return 2;
  }
  SetChildModule(o.modulePath);
  PrepareForChildren();
  SetSessionTimeout(o.sessionTimeout > 0 ? o.sessionTimeout : 5);
  const bool exhaustive = o.exhaustive > 0;
  const unsigned long long sessions = exhaustive ? ExhaustiveSessions(o.exhaustive) : o.sessions;
  if (exhaustive) {
    std::printf("validating %s: every session of 1 to %d commands of %zu after a preamble of %zu: %llu sessions\n",
                o.modulePath, o.exhaustive, ExhaustiveAlphabet().size(), ExhaustiveSession(0, 1).size() - 1, sessions);
  } else {
    std::printf("seed %llu\n", o.seed);
    std::printf("validating %s: %llu sessions of %d commands\n", o.modulePath, sessions, o.length);
  }
  std::fflush(stdout);
  std::vector<std::uint64_t> counts(vek_model::kReachCount, 0);
  std::uint64_t* coverage = o.coverage ? counts.data() : nullptr;
  const auto start = Clock::now();
  auto last = start;
  unsigned long long played = 0, commands = 0;
  double slowestAgreed = 0;  // seconds
  for (unsigned long long s = 0; s < sessions; ++s) {
    std::vector<std::string> lines =
        exhaustive ? ExhaustiveSession(s, o.exhaustive) : GenerateSession(SessionSeed(o.seed, s), o.length);
    vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(Text(lines), "session");
    if (parsed.error) {
      std::fprintf(stderr, "vek-sandbox: generated session %llu does not parse: %s\n", s + 1,
                   parsed.error->ToString().c_str());
      return 2;
    }
    const auto began = Clock::now();
    SessionOutcome outcome = PlayIsolated(parsed.commands, *parsed.names, coverage);
    if (!outcome.notPlayed.empty()) {
      if (o.progress) std::fputs("\r\033[K", stderr);
      std::fprintf(stderr, "vek-sandbox: session %llu could not be played: %s\n", s + 1, outcome.notPlayed.c_str());
      std::printf("summary: %llu session(s) played, %llu commands, session %llu not played\n", played, commands, s + 1);
      return 4;
    }
    if (outcome.agreed)
      slowestAgreed = std::max(slowestAgreed, std::chrono::duration<double>(Clock::now() - began).count());
    ++played;
    commands += parsed.commands.size();
    if (!outcome.agreed) {
      if (o.progress) std::fputs("\r\033[K", stderr);
      std::printf("session %llu disagrees at command %d (%s); shrinking\n", s + 1, outcome.disagreement.command + 1,
                  outcome.disagreement.what.c_str());
      std::fflush(stdout);
      MakeVisible(lines, outcome.disagreement);
      CutAfter(lines, outcome.disagreement);
      Shrunk shrunk = outcome.disagreement.what == "hang" ? ShrinkHang(lines, outcome.disagreement, slowestAgreed)
                                                          : Shrink(lines, outcome.disagreement, Test);
      if (shrunk.disagreement.what == "references") {  // a short session shows more readily
        int tries = shrunk.tries;
        MakeVisible(shrunk.lines, shrunk.disagreement);
        shrunk = Shrink(shrunk.lines, shrunk.disagreement, Test);
        shrunk.tries += tries;
      }
      std::string report = Report(shrunk, o, s, static_cast<int>(lines.size()));
      std::fputs(report.c_str(), stdout);
      std::string replay = std::string("vek-sandbox --module ") + o.modulePath + " ";
      if (o.outPath) {
        std::FILE* out = std::fopen(o.outPath, "w");
        if (!out || std::fputs(report.c_str(), out) < 0 || std::fclose(out) != 0) {
          std::fprintf(stderr, "vek-sandbox: cannot write %s\n", o.outPath);
          return 2;
        }
        std::printf("written to %s; replay: %s%s\n", o.outPath, replay.c_str(), o.outPath);
      } else {
        std::printf("replay: save the script above and run %sFILE\n", replay.c_str());
      }
      std::printf("summary: %llu session(s) played, %llu commands, 1 disagreement (%s); shrunk to %zu lines\n", played,
                  commands, shrunk.disagreement.what.c_str(), shrunk.lines.size());
      return 1;
    }
    if (o.progress && Clock::now() - last > std::chrono::milliseconds(200)) {
      last = Clock::now();
      double seconds = std::chrono::duration<double>(last - start).count();
      std::fprintf(stderr, "\r\033[K%llu of %llu sessions, %.0f sessions/s", played, sessions,
                   seconds > 0 ? static_cast<double>(played) / seconds : 0.0);
    }
  }
  if (o.progress) std::fputs("\r\033[K", stderr);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("summary: %llu sessions agree, %llu commands, %.1f s, %.0f sessions/s\n", played, commands, seconds,
              seconds > 0 ? static_cast<double>(played) / seconds : 0.0);
  if (coverage && !CoverageReport(coverage)) return 3;
  return 0;
}
