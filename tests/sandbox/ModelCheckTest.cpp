// The model check on its own: a command the models do not know is reported
// as one they cannot follow, at its line, and is never taken as agreement.
#include <gtest/gtest.h>

#include <string>

#include "ModelCheck.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"

namespace vek_sandbox {
namespace {

TEST(ModelCheckTest, ACommandTheModelsDoNotKnowIsReportedAtItsLineNeverAsAgreement) {
  ParseResult parsed = ParseScript("open W\nregister W\nunregister W\n", "test");
  ASSERT_FALSE(parsed.error);
  SandboxWorld world(*parsed.names);
  ModelCheck check(world, ModelCheck::Scope::Touched);

  check.Before(parsed.commands[0], 0);
  EXPECT_FALSE(check.Failed()) << "a command the models know is followed";

  Command unknown = parsed.commands[1];
  unknown.verb = static_cast<Verb>(static_cast<int>(Verb::Host) + 100);  // a verb added without its model step
  unknown.text = "frobnicate W";
  unknown.line = 7;
  check.Before(unknown, 1);
  ASSERT_TRUE(check.Failed());
  EXPECT_EQ(check.Found()->what, ModelCheck::kCannotFollow);
  EXPECT_EQ(check.Found()->line, 7);
  EXPECT_EQ(check.Found()->module, "frobnicate W");

  check.Before(parsed.commands[2], 2);  // the first report stands
  ASSERT_TRUE(check.Outcome());
  EXPECT_EQ(check.Outcome()->what, ModelCheck::kCannotFollow);
}

}  // namespace
}  // namespace vek_sandbox
