// The model check on its own: a command the models do not know is reported
// as one they cannot follow, at its line, and is never taken as agreement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelCheck.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "VEKPLMLockCacheServices.h"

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

// What the module passed, as the driver tells it, against what the models
// say it must pass: a table of one value wrong at a time.
TEST(ModelCheckTest, WhatTheModulePassedIsComparedWithTheModels) {
  const auto command = [](bool nullParent, std::optional<std::string> name) {
    Event e;
    e.kind = EventKind::CommandMade;
    e.passed.nullParent = nullParent;
    e.passed.name = std::move(name);
    return e;
  };
  const auto metaObject = [](const char* extended, long type, std::size_t size, const char* base) {
    Event e;
    e.kind = EventKind::MetaObjectRequested;
    e.passed.className = "VEKPLMLockCacheServices";
    e.passed.extendedName = extended ? std::optional<std::string>(extended) : std::nullopt;
    e.passed.frameworkName = "VEKCompassNavigator";
    e.passed.typeOfClass = type;
    e.passed.instanceSize = size;
    e.passed.base = base;
    return e;
  };
  const auto metaClass = [](bool own, const char* base, const char* second, long type) {
    Event e;
    e.kind = EventKind::MetaClassMade;
    e.passed.className = "VEKIGraphContainerAccess";
    e.passed.classIdIsAccess = own;
    e.passed.base = base;
    e.passed.second = second;
    e.passed.typeOfClass = type;
    return e;
  };
  const std::size_t size = sizeof(VEKPLMLockCacheServices);
  const struct {
    const char* why;
    Event event;
    bool agrees;
  } cases[] = {
      {"a null parent and name", command(true, std::nullopt), true},
      {"a name", command(true, std::string("VEKPLMLockCacheServices")), false},
      {"an empty name is a name", command(true, std::string()), false},
      {"a parent", command(false, std::nullopt), false},
      {"the service's metaclass", metaObject("VEKNull", 1, size, "VEKCommand"), true},
      {"another extended name", metaObject("VEKCommand", 1, size, "VEKCommand"), false},
      {"a null extended name", metaObject(nullptr, 1, size, "VEKCommand"), false},
      {"another type of class", metaObject("VEKNull", 8, size, "VEKCommand"), false},
      {"another size", metaObject("VEKNull", 1, size + 8, "VEKCommand"), false},
      {"another base", metaObject("VEKNull", 1, size, "VEKBaseUnknown"), false},
      {"the interface's metaclass", metaClass(true, "VEKBaseUnknown", "", 8), true},
      {"another identifier", metaClass(false, "VEKBaseUnknown", "", 8), false},
      {"a second metaclass", metaClass(true, "VEKBaseUnknown", "VEKCommand", 8), false},
      {"another type of class", metaClass(true, "VEKBaseUnknown", "", 1), false},
  };
  ParseResult parsed = ParseScript("host-service\n", "test");
  ASSERT_FALSE(parsed.error);
  for (const auto& c : cases) {
    SandboxWorld world(*parsed.names);
    ModelCheck check(world, ModelCheck::Scope::Touched);
    check.Before(parsed.commands[0], 0);
    check.OnEvent(c.event);
    EXPECT_EQ(!check.Failed(), c.agrees) << c.why;
    if (check.Failed()) {
      EXPECT_EQ(check.Found()->what, "passed") << c.why;
    }
  }
  // The host's own classes are not the module's to check.
  SandboxWorld world(*parsed.names);
  ModelCheck check(world, ModelCheck::Scope::Touched);
  Event other = metaObject("anything", 4, 1, "");
  other.passed.className = "VEKCommand";
  check.OnEvent(other);
  EXPECT_FALSE(check.Failed());
}

// The events a driver would give, fed by hand: what the heap faults and the
// raise seam did, and what the host shows.
class FaultCheck {
public:
  explicit FaultCheck(const std::string& script) : parsed_(ParseScript(script, "test")) {
    EXPECT_FALSE(parsed_.error);
    world_ = std::make_unique<SandboxWorld>(*parsed_.names);
    check_ = std::make_unique<ModelCheck>(*world_, ModelCheck::Scope::Touched);
  }
  // Command i, then what the driver says after it of the next one.
  void Play(std::size_t i, bool memoryNext = false, bool raiseNext = false) {
    check_->Before(parsed_.commands[i], static_cast<int>(i));
    for (const Event& e : during_) check_->OnEvent(e);
    during_.clear();
    Event faults;
    faults.kind = EventKind::Faults;
    faults.faults.memoryNext = memoryNext;
    faults.faults.raiseNext = raiseNext;
    check_->OnEvent(faults);
    check_->After();
  }
  void During(const Event& e) { during_.push_back(e); }
  ModelCheck& Check() { return *check_; }

private:
  ParseResult parsed_;
  std::unique_ptr<SandboxWorld> world_;
  std::unique_ptr<ModelCheck> check_;
  std::vector<Event> during_;
};

Event Flag(int flag) {
  Event e;
  e.kind = EventKind::State;
  e.state.flag = flag;
  return e;
}

TEST(ModelCheckTest, AnExceptionIsTakenOnlyFromACommandArmedToRaise) {
  FaultCheck f("open W\nraise at=1\nregister W\nregister W\n");
  Event raised;
  raised.kind = EventKind::Raised;
  raised.text = "RegisterWindow raised an error: std::bad_alloc";
  f.Play(0);
  f.Play(1, false, true);
  f.During(raised);
  f.Play(2);
  EXPECT_FALSE(f.Check().Failed());
  f.During(raised);
  f.Play(3);
  ASSERT_TRUE(f.Check().Failed());
  EXPECT_EQ(f.Check().Found()->what, "exception");
  EXPECT_EQ(f.Check().Found()->line, 4);
}

TEST(ModelCheckTest, TheFlagIsComparedAgainOnceEveryRecordIsGone) {
  FaultCheck f(
      "component a\nopen W\nregister W\nmemory fail-for=1\ncolor W a:255,0,0,0\nreset W\nunregister W\n"
      "register W\ncolor W a:255,0,0,0\n");
  f.Play(0);
  f.Play(1);
  f.Play(2);
  f.Play(3, true);
  // A colouring without memory may fail as a whole: the flag stays as the
  // adapter's manager left it.
  f.During(Flag(0));
  f.Play(4);
  EXPECT_FALSE(f.Check().Failed());
  f.During(Flag(0));
  f.Play(5);
  f.During(Flag(0));
  f.Play(6);
  f.During(Flag(0));
  f.Play(7);
  EXPECT_FALSE(f.Check().Failed()) << f.Check().Found()->what;
  // With every record gone the models are certain again.
  f.During(Flag(0));
  f.Play(8);
  ASSERT_TRUE(f.Check().Failed());
  EXPECT_EQ(f.Check().Found()->what, "flag");
  EXPECT_EQ(f.Check().Found()->line, 9);
}

}  // namespace
}  // namespace vek_sandbox
