// Arbitrary text into the sandbox's script parser: either one clear
// "FILE:LINE: message" error and no command, or one command a line, and the
// same answer every time. A script that parses is then played against the
// host stand-in and the module by the sandbox's host driver (its events
// discarded); afterwards no component may be left alive.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "LockCacheState.h"
#include "LockCacheTesting.h"
#include "SandboxDriver.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "VEKCompassTreeTesting.h"
#include "VEKHostTesting.h"

namespace {

constexpr char kFile[] = "fuzz.vek";

int LineCount(std::string_view text) {
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    std::size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

void CheckParse(std::string_view text, const vek_sandbox::ParseResult& parsed) {
  const int lines = LineCount(text);
  if (parsed.error) {
    const vek_sandbox::ParseError& e = *parsed.error;
    VEK_FUZZ_CHECK(parsed.commands.empty(), "commands kept beside an error");
    VEK_FUZZ_CHECK(e.file == kFile && e.line >= 1 && e.line <= lines, "error at line %d of %d", e.line, lines);
    VEK_FUZZ_CHECK(!e.message.empty() && e.message.find('\n') == std::string::npos, "unclear message \"%s\"",
                   e.message.c_str());
    VEK_FUZZ_CHECK(e.ToString().rfind(std::string(kFile) + ":" + std::to_string(e.line) + ": ", 0) == 0, "form");
    return;
  }
  VEK_FUZZ_CHECK(static_cast<int>(parsed.commands.size()) == lines, "%zu commands for %d lines", parsed.commands.size(),
                 lines);
  for (std::size_t i = 0; i < parsed.commands.size(); ++i)
    VEK_FUZZ_CHECK(parsed.commands[i].line == static_cast<int>(i) + 1, "command %zu at line %d", i,
                   parsed.commands[i].line);
}

// Plays the script as the sandbox does, without its setenv commands: the
// environment would outlive the input (and the cache reads it only once).
class Discard final : public vek_sandbox::DriverListener {
public:
  void OnEvent(const vek_sandbox::Event&) override {}
};

void Play(const vek_sandbox::ParseResult& parsed) {
  vek_sandbox::SandboxWorld world(*parsed.names);
  vek_sandbox::SandboxDriver driver(world);
  Discard events;
  driver.Start(events);
  // The driver uses each command up; it gets a copy, the parse stays whole.
  for (const vek_sandbox::Command& command : parsed.commands)
    if (command.verb != vek_sandbox::Verb::SetEnv) {
      vek_sandbox::Command copy(command);
      driver.Run(copy, events);
    }
  driver.Finish(events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vek_sandbox::ParseResult parsed = vek_sandbox::ParseScript(text, kFile);
  CheckParse(text, parsed);
  vek_sandbox::ParseResult again = vek_sandbox::ParseScript(text, kFile);
  VEK_FUZZ_CHECK(parsed.error.has_value() == again.error.has_value() &&
                     parsed.commands.size() == again.commands.size() &&
                     (!parsed.error || parsed.error->ToString() == again.error->ToString()),
                 "a second parse answers differently");
  if (parsed.error) return 0;

  VEKHostTesting::ResetFrame();
  const long live = VEKHostTesting::LiveComponents();
  Play(parsed);
  // Records that unbalanced registrations leave without a manager stay by
  // design; putting the module back frees them.
  VEKCompassTreeTesting::ResetModuleState();
  ResetLockCacheForTesting();
  VEKHostTesting::ResetFrame();
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "%ld components left alive",
                 VEKHostTesting::LiveComponents() - live);
  VEK_FUZZ_CHECK_NO_HOST_FAULT();
  return 0;
}
