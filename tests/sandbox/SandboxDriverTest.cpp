// The host driver on its own, with the module: what it tells of a command
// is what happened, as data (result codes, pixmap calls by cause, redraw
// requests, the cache's outputs left untouched, host counters, references).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SandboxDriver.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "VEKHostTesting.h"
#include "VEKPLMLockCacheServices.h"

namespace vek_sandbox {
namespace {

// Plays a script to its end; the events of each command are kept apart.
struct Played {
  std::vector<Event> atStart;
  std::vector<std::vector<Event>> byCommand;  // [i]: the i-th command's
  std::vector<Event> atEnd;
  std::vector<Event> references;  // of the colouring's object, after it
};

Played Play(const std::string& script, NameId watch = kNoName, int watchAfter = -1) {
  ParseResult parsed = ParseScript(script, "test");
  EXPECT_FALSE(parsed.error) << parsed.error->ToString();
  Played played;
  SandboxWorld world(*parsed.names);
  SandboxDriver driver(world);
  EventLog log;
  driver.Start(log);
  played.atStart = log.events;
  for (std::size_t i = 0; i < parsed.commands.size(); ++i) {
    log.events.clear();
    driver.Run(parsed.commands[i], log);
    played.byCommand.push_back(log.events);
    if (static_cast<int>(i) == watchAfter) {
      EventLog refs;
      const std::vector<NameId> ids{watch};
      driver.ReportReferences(&ids, refs);
      played.references = refs.events;
    }
  }
  log.events.clear();
  driver.Finish(log);
  played.atEnd = log.events;
  return played;
}

const Event* Find(const std::vector<Event>& events, EventKind kind) {
  for (const Event& e : events)
    if (e.kind == kind) return &e;
  return nullptr;
}

constexpr const char* kSession =
    "component a plm=P1\n"                // 0: id 0
    "open W\n"                            // 1: id 1
    "container c in=W\n"                  // 2: id 2
    "node n in=c object=a icon=I_Part\n"  // 3: id 3
    "register W\n"                        // 4
    "color W a:255,0,0,0\n"               // 5
    "read a\n"                            // 6
    "display n single=null\n"             // 7
    "unregister W\n";                     // 8

TEST(SandboxDriverTest, AColouringIsToldAsItsResultRedrawRepaintAndFlag) {
  Played p = Play(kSession, 0, 5);
  const std::vector<Event>& color = p.byCommand[5];
  const Event* result = Find(color, EventKind::Result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->call, "SetTreeRGBTForQuadrant");
  EXPECT_EQ(result->text, "SetTreeRGBTForQuadrant([a])");
  EXPECT_EQ(result->code, 0);
  const Event* redraw = Find(color, EventKind::Redraw);
  ASSERT_NE(redraw, nullptr);
  EXPECT_EQ(redraw->subject, 0);
  EXPECT_EQ(redraw->count, 1);
  // The host draws the component's node again once the module's call returned.
  const Event* repaint = Find(color, EventKind::Pixmaps);
  ASSERT_NE(repaint, nullptr);
  EXPECT_EQ(repaint->pixmaps, PixmapCause::Repaint);
  EXPECT_EQ(repaint->subject, 3);
  EXPECT_EQ(repaint->calls, (std::vector<std::string>{"ResetNodePixmaps", "SetNodePixmap(I_Color_255_000_000_000)",
                                                      "SetNodeSecondaryPixmap(I_Part,0,0,1)"}));
  EXPECT_GT(redraw - color.data(), result - color.data()) << "the redraw is told after the call's result";
  const Event* flag = Find(color, EventKind::HostChange);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->text, "g_bIsOneQuadrantActivated");
  EXPECT_EQ(flag->code, 0);
  EXPECT_EQ(flag->count, 1);
  // The world's reference, the node's, and the colouring's index entry.
  ASSERT_EQ(p.references.size(), 1u);
  EXPECT_EQ(p.references[0].kind, EventKind::References);
  EXPECT_EQ(p.references[0].count, 3);
}

TEST(SandboxDriverTest, AReadTellsWhichOutputsTheModuleLeftUntouched) {
  Played p = Play(kSession);
  const Event* read = Find(p.byCommand[6], EventKind::Result);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->call, "getCacheValue");
  EXPECT_EQ(read->subject, 0);
  EXPECT_EQ(read->code, E_FAIL);  // nothing recorded yet
  EXPECT_FALSE(read->answer.lockStatus);
  EXPECT_FALSE(read->answer.lockUser);
  // A display with a null candidate: the module calls nothing, and that is told.
  const Event* display = Find(p.byCommand[7], EventKind::Pixmaps);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->pixmaps, PixmapCause::Display);
  EXPECT_TRUE(display->calls.empty());
}

TEST(SandboxDriverTest, TheEndOfAScriptWithoutExitExitsAndTellsWhatIsLeft) {
  Played p = Play(kSession);
  ASSERT_FALSE(p.atEnd.empty());
  EXPECT_EQ(p.atEnd.front().kind, EventKind::EndOfScript);
  const Event* left = Find(p.atEnd, EventKind::LiveLeft);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->count, 0);
  EXPECT_EQ(Find(p.atEnd, EventKind::HostFault), nullptr);
}

// The transcript says what the environment holds after setenv, as the
// module will find it: the C run-time of Windows holds no empty value, so
// there an empty value removes the name.
// What the module passed where the contract fixes it, as the host recorded
// it: the declared interface's metaclass (made at the module's load, told at
// Start), and, for a service object the host makes itself, its command
// base and the metaclass it asks for (the first time in the process).
TEST(SandboxDriverTest, AServiceOfTheHostsTellsItsCommandBaseAndMetaclass) {
  const bool metaclassMadeBefore = VEKPLMLockCacheServices::meta_object != nullptr;
  Played p = Play("host-service\nhost-service\n");
  const Event* access = nullptr;
  for (const Event& e : p.atStart)
    if (e.kind == EventKind::MetaClassMade &&
        e.passed.className == std::optional<std::string>("VEKIGraphContainerAccess"))
      access = &e;
  ASSERT_NE(access, nullptr);
  EXPECT_TRUE(access->passed.classIdIsAccess);
  EXPECT_EQ(access->passed.base, "VEKBaseUnknown");
  EXPECT_EQ(access->passed.second, "");
  EXPECT_EQ(access->passed.typeOfClass, 8);

  for (const auto& events : p.byCommand) {
    const Event* made = Find(events, EventKind::CommandMade);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->passed.nullParent);
    EXPECT_EQ(made->passed.name, std::nullopt);
  }
  if (metaclassMadeBefore) GTEST_SKIP() << "the service's metaclass was made before";
  const Event* asked = nullptr;
  for (const Event& e : p.byCommand[0])
    if (e.kind == EventKind::MetaObjectRequested &&
        e.passed.className == std::optional<std::string>("VEKPLMLockCacheServices"))
      asked = &e;
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->passed.typeOfClass, 1);
  EXPECT_EQ(asked->passed.base, "VEKCommand");
  EXPECT_EQ(asked->passed.extendedName, std::optional<std::string>("VEKNull"));
  EXPECT_EQ(asked->passed.frameworkName, std::optional<std::string>("VEKCompassNavigator"));
  EXPECT_EQ(asked->passed.instanceSize, sizeof(VEKPLMLockCacheServices));
  for (const Event& e : p.byCommand[1])
    EXPECT_FALSE(e.kind == EventKind::MetaObjectRequested && e.passed.className == asked->passed.className)
        << "made once a process";
}

TEST(SandboxDriverTest, SetenvTellsWhatTheEnvironmentHoldsNow) {
  Played p = Play("setenv VEK_DRIVER_TEST_VALUE 1\nsetenv VEK_DRIVER_TEST_EMPTY\n");
  const Event* value = Find(p.byCommand[0], EventKind::Note);
  const Event* empty = Find(p.byCommand[1], EventKind::Note);
  ASSERT_NE(value, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(value->text, "VEK_DRIVER_TEST_VALUE=1 is in the environment");
#if defined(_WIN32)
  EXPECT_EQ(empty->text, "VEK_DRIVER_TEST_EMPTY is not in the environment");
#else
  EXPECT_EQ(empty->text, "VEK_DRIVER_TEST_EMPTY= is in the environment");
#endif
}

}  // namespace
}  // namespace vek_sandbox
