// A session's memory commands applied command by command: found by an
// address inside the loaded module, armed from the next command, a span of
// commands that ends by itself, and given back around a reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleHeapFaults.h"
#include "ModuleLoader.h"
#include "SandboxDriver.h"
#include "SandboxScript.h"
#include "SandboxSessionEntry.h"
#include "SandboxWorld.h"
#include "SessionFaults.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"

namespace vek_sandbox {
namespace {

using vek_faults::SessionFaults;

long ReadResult(const std::vector<Event>& events) {
  for (const Event& e : events)
    if (e.kind == EventKind::Result && e.call == "getCacheValue") return e.code;
  return 1;
}

TEST(SessionFaultsTest, ASpanOfCommandsFailsTheModulesAllocationsAndEnds) {
  std::string why;
  ASSERT_TRUE(SessionFaults::Ensure(&g_bIsOneQuadrantActivated, why)) << why;
  ParseResult parsed = ParseScript(
      "component a plm=P1\n"
      "read a\n"
      "write a users=alice statuses=true\n"  // 2: within the span
      "read a\n"                             // 3: within the span: reads allocate nothing
      "write a users=bob statuses=true\n"    // 4: after it
      "read a\n",
      "test");
  ASSERT_FALSE(parsed.error);
  SandboxWorld world(*parsed.names);
  SandboxDriver driver(world);
  EventLog log;
  driver.Start(log);
  std::vector<bool> disturbed;
  std::vector<long> failures, reads;
  for (std::size_t i = 0; i < parsed.commands.size(); ++i) {
    if (i == 2) SessionFaults::FailForCommands(2);
    log.events.clear();
    SessionFaults::CommandStarts();
    driver.Run(parsed.commands[i], log);
    SessionFaults::CommandEnds();
    disturbed.push_back(SessionFaults::Disturbed());
    failures.push_back(static_cast<long>(SessionFaults::Failures()));
    reads.push_back(ReadResult(log.events));
  }
  SessionFaults::Ok();
  log.events.clear();
  driver.Finish(log);
  EXPECT_EQ(disturbed, (std::vector<bool>{false, false, true, true, false, false}));
  EXPECT_GT(failures[2], 0);
  EXPECT_EQ(failures[4], 0);
  EXPECT_LT(reads[3], 0);  // the write kept nothing
  EXPECT_EQ(reads[5], 0);  // the next one did
  EXPECT_FALSE(vek_faults::ModuleHeapFaults::Armed());

  // Around a reload the import is given back, and patched again after it.
  SessionFaults::ModuleUnloading();
  EXPECT_FALSE(vek_faults::ModuleHeapFaults::Installed());
  ASSERT_TRUE(SessionFaults::ModuleLoaded(&g_bIsOneQuadrantActivated, why)) << why;
  EXPECT_TRUE(vek_faults::ModuleHeapFaults::Installed());
  vek_faults::ModuleHeapFaults::Uninstall();
}

}  // namespace
}  // namespace vek_sandbox
