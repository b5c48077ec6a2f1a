// The module's own allocations made to fail in the shipped module, by its
// import of the nothrow operator new patched where it is loaded: the module
// then takes its failure paths (a colouring without its records shows the
// default icon, a cache write without memory keeps nothing), while the
// host's allocations, and the program's, go on succeeding in the same
// process; disarmed, the module works again.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ModuleHeapFaults.h"
#include "ModuleLoader.h"
#include "SandboxDriver.h"
#include "SandboxScript.h"
#include "SandboxSessionEntry.h"
#include "SandboxWorld.h"

namespace vek_sandbox {
namespace {

using vek_faults::ModuleHeapFaults;

class ModuleHeapFaultsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    void* module = FindLoadedLibrary(VEK_SANDBOX_MODULE_LIBRARY);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(ModuleHeapFaults::Install(module, why)) << why;
  }
  void TearDown() override { ModuleHeapFaults::Uninstall(); }

  // Plays the script; before the command of index i, actions[i] runs. The
  // events of each command are kept apart.
  std::vector<std::vector<Event>> Play(const std::string& script,
                                       const std::map<std::size_t, std::function<void()>>& actions = {}) {
    ParseResult parsed = ParseScript(script, "test");
    EXPECT_FALSE(parsed.error) << parsed.error->ToString();
    std::vector<std::vector<Event>> byCommand;
    SandboxWorld world(*parsed.names);
    SandboxDriver driver(world);
    EventLog log;
    driver.Start(log);
    for (std::size_t i = 0; i < parsed.commands.size(); ++i) {
      if (auto action = actions.find(i); action != actions.end()) action->second();
      log.events.clear();
      driver.Run(parsed.commands[i], log);
      byCommand.push_back(log.events);
    }
    ModuleHeapFaults::Disarm();
    log.events.clear();
    driver.Finish(log);
    return byCommand;
  }
};

// The icon the draw of the command showed for its one node.
std::string DrawnIcon(const std::vector<Event>& events) {
  for (const Event& e : events)
    if (e.kind == EventKind::Row) return e.icon;
  return "no row";
}

long ReadResult(const std::vector<Event>& events) {
  for (const Event& e : events)
    if (e.kind == EventKind::Result && e.call == "getCacheValue") return e.code;
  return 1;
}

constexpr const char* kColoring =
    "component a plm=P1\n"                // 0
    "open W\n"                            // 1
    "container c in=W\n"                  // 2
    "node n in=c object=a icon=I_Part\n"  // 3
    "register W\n"                        // 4
    "color W a:255,0,0,0\n"               // 5
    "draw W\n"                            // 6
    "component b plm=P2\n"                // 7: the host makes a component while the module's heap fails
    "unregister W\n"                      // 8: the palette built without memory goes with the last record
    "register W\n"                        // 9
    "color W a:255,0,0,0\n"               // 10
    "draw W\n"                            // 11
    "unregister W\n";

TEST_F(ModuleHeapFaultsTest, AColouringWithoutMemoryShowsTheDefaultIconAndTheHostGoesOn) {
  // Unarmed, the colouring shows its colour on both draws, and the module's
  // allocations are counted.
  std::vector<std::vector<Event>> plain = Play(kColoring);
  EXPECT_EQ(DrawnIcon(plain[6]), "I_Color_255_000_000_000");
  EXPECT_EQ(DrawnIcon(plain[11]), "I_Color_255_000_000_000");
  EXPECT_GT(ModuleHeapFaults::Allocations(), 0);
  EXPECT_EQ(ModuleHeapFaults::Failures(), 0);

  // Every allocation of the module fails from the first colouring to the
  // unregistration: the module shows the default icon, while the host's
  // component and the program's own blocks are made; registered again, the
  // window's colouring finds memory and shows its colour.
  bool hostAllocated = false;
  std::vector<std::vector<Event>> failing =
      Play(kColoring, {{5, [] { ModuleHeapFaults::FailFrom(1); }}, {8, [&] {
                                                                      EXPECT_TRUE(ModuleHeapFaults::Armed());
                                                                      void* block = ::operator new(64, std::nothrow);
                                                                      hostAllocated = block != nullptr;
                                                                      ::operator delete(block);
                                                                      ModuleHeapFaults::Disarm();
                                                                    }}});
  EXPECT_TRUE(hostAllocated);
  EXPECT_GT(ModuleHeapFaults::Failures(), 0);
  EXPECT_EQ(DrawnIcon(failing[6]), "I_Part");
  for (const Event& e : failing[7]) EXPECT_NE(e.kind, EventKind::Raised) << e.text;
  EXPECT_EQ(DrawnIcon(failing[11]), "I_Color_255_000_000_000");
}

TEST_F(ModuleHeapFaultsTest, ACacheWriteWithoutMemoryKeepsNothingAndASpanEnds) {
  constexpr const char* kCache =
      "component a plm=P1\n"                 // 0
      "read a\n"                             // 1: the first read switches the cache on
      "write a users=alice statuses=true\n"  // 2
      "read a\n"                             // 3
      "write a users=bob statuses=false\n"   // 4
      "read a\n";                            // 5
  // Without memory for its first block, the write keeps nothing and the
  // read misses; the span of one allocation over, the next write is kept.
  std::vector<std::vector<Event>> failing = Play(kCache, {{2, [] { ModuleHeapFaults::FailFor(1); }}});
  EXPECT_LT(ReadResult(failing[3]), 0);
  EXPECT_EQ(ReadResult(failing[5]), 0);
  EXPECT_EQ(ModuleHeapFaults::Failures(), 1);
  EXPECT_FALSE(ModuleHeapFaults::Armed());
}

}  // namespace
}  // namespace vek_sandbox
