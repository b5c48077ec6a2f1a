#include "SessionPlayer.h"

#include "ModelCheck.h"
#include "SandboxDriver.h"
#include "SandboxWorld.h"

namespace vek_validate {

namespace {

Disagreement Converted(const vek_sandbox::ModelDisagreement& d) { return {d.command, d.what, d.module, d.model}; }

}  // namespace

SessionOutcome PlaySession(std::vector<vek_sandbox::Command>& commands, const vek_sandbox::NameTable& names,
                           volatile int* progress) {
  using vek_sandbox::ModelCheck;
  vek_sandbox::SandboxWorld world(names);
  vek_sandbox::SandboxDriver driver(world);
  // A short session: every reference is compared after every command. A
  // large one (hundreds of windows, components or containers made first)
  // compares those the command names or changes, as a plain run does:
  // comparing all of them after each of its hundreds of commands made such a
  // session cost as much as a dozen others.
  ModelCheck check(world,
                   commands.size() > kEverythingUpTo ? ModelCheck::Scope::Touched : ModelCheck::Scope::Everything);
  driver.Start(check);
  for (std::size_t i = 0; i < commands.size() && !check.Failed(); ++i) {
    if (progress) *progress = static_cast<int>(i);
    vek_sandbox::Command& command = commands[i];  // the driver uses it up
    check.Before(command, static_cast<int>(i));
    driver.Run(command, check);
    check.Ask(driver);
    check.After();
  }
  if (progress) *progress = -1;
  if (!check.Failed()) {
    check.BeforeEnd(driver.Exited());
    driver.EndOfScript(check);
    check.Ask(driver);
    check.After();
  }
  driver.Finish(check);
  check.AtFinish();
  SessionOutcome outcome;
  if (std::optional<vek_sandbox::ModelDisagreement> d = check.Outcome()) {
    outcome.agreed = false;
    outcome.disagreement = Converted(*d);
  }
  return outcome;
}

}  // namespace vek_validate
