// The reference models on their own, each against a table of cases that
// state its rules in a line each: the validator and every sandbox session
// check the module against them, so a fault in a model would pass a faulty
// module or fail a sound one.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ColoringModel.h"
#include "LockCacheModel.h"
#include "ModelTypes.h"
#include "PaletteModel.h"
#include "UtilitiesModel.h"

namespace vek_model {
namespace {

TEST(PaletteModelTest, TheNearestReferenceColourByTheTable) {
  struct Case {
    int r, g, b;
    int position;  // 0-based
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "an exact reference colour"},
      {0, 191, 255, 6, "deep sky blue, exactly"},
      {0, 190, 250, 6, "near deep sky blue"},
      {64, 128, 0, 4, "equally near 5 and 14: the lower position"},
      {0, 32, 0, 0, "equally near 1 and 4: the lower position"},
      {300, -20, 999, 26, "out of range: still the nearest"},
      {INT_MAX, INT_MIN, INT_MAX, 26, "extremes: no overflow"},
      {INT_MIN, INT_MIN, INT_MIN, 0, "the lowest extremes: black"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NearestReference(c.r, c.g, c.b), c.position) << c.why << " (" << c.r << ", " << c.g << ", " << c.b << ")";
  EXPECT_EQ(ReferenceIconName(6), "I_Color_000_191_255_000");
  EXPECT_EQ(SquaredDistance(0, 190, 250, 6), 26u);
}

// A colouring session in steps, then what a node of a container shows.
struct ColoringCase {
  const char* why;
  std::function<void(ColoringModel&)> steps;
  int container;
  std::vector<int> candidates;
  std::optional<std::string> icon;
  bool flag;
};

TEST(ColoringModelTest, WhatANodeShowsByTheTable) {
  const std::vector<int> c10{10};
  const std::vector<int> objects{1, 2};
  const std::vector<ColoringCase> cases = {
      {"a coloured object",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
       },
       10,
       {1},
       "I_Color_255_000_000_000",
       true},
      {"the second object, by its position",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
       },
       10,
       {2},
       "I_Color_000_000_255_000",
       true},
      {"an object listed twice keeps its first position",
       [&](ColoringModel& m) {
         m.Register(0);
         const std::vector<int> twice{1, 1};
         m.Set(0, &c10, &twice, {255, 0}, {0, 0}, {0, 255}, {0, 0});
       },
       10,
       {1},
       "I_Color_255_000_000_000",
       true},
      {"a position beyond the blue array: no colour",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0}, {});
       },
       10,
       {2},
       std::nullopt,
       true},
      {"no T at all still colours",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {});
       },
       10,
       {1},
       "I_Color_255_000_000_000",
       true},
      {"a container the window does not hand out",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
       },
       11,
       {1},
       std::nullopt,
       true},
      {"its own reset",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
         m.Reset(0);
       },
       10,
       {1},
       std::nullopt,
       false},
      {"another window's reset clears the flag for all",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Register(1);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
         m.Reset(1);
       },
       10,
       {1},
       std::nullopt,
       false},
      {"an unregistered window has no record",
       [&](ColoringModel& m) {
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
       },
       10,
       {1},
       std::nullopt,
       false},
      {"a shared container: the first record holding it",
       [&](ColoringModel& m) {
         m.Register(0);
         m.Register(1);
         m.Set(0, &c10, &objects, {255, 0}, {0, 0}, {0, 255}, {0, 0});
       },
       10,
       {1},
       "I_Color_255_000_000_000",
       true},
      {"a null object is not indexed",
       [&](ColoringModel& m) {
         m.Register(0);
         const std::vector<int> withNull{kNull, 1};
         m.Set(0, &c10, &withNull, {0, 255}, {0, 0}, {255, 0}, {0, 0});
       },
       10,
       {kNull, 1},
       "I_Color_255_000_000_000",
       true},
  };
  for (const ColoringCase& c : cases) {
    ColoringModel m;
    c.steps(m);
    EXPECT_EQ(m.ColorIcon(c.container, c.candidates), c.icon) << c.why;
    EXPECT_EQ(m.Flag(), c.flag) << c.why;
  }
}

TEST(ColoringModelTest, ReferencesHeldByTheRecords) {
  ColoringModel m;
  const std::vector<int> containers{10, 11};
  const std::vector<int> objects{1, 2, 1, kNull};
  m.Register(0);
  EXPECT_EQ(m.Set(0, &containers, &objects, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}), (std::vector<int>{1, 2}));
  EXPECT_EQ(m.ObjectReferences(1), 1) << "one index entry, however often listed";
  EXPECT_EQ(m.ContainerReferences(11), 1);
  EXPECT_EQ(m.Reset(0), (std::vector<int>{1, 2})) << "a reset redraws what was indexed";
  EXPECT_EQ(m.ObjectReferences(1), 0);
  EXPECT_EQ(m.ContainerReferences(11), 1) << "a reset leaves the containers";
  m.Unregister(0);
  EXPECT_EQ(m.ContainerReferences(11), 0);
}

TEST(LockCacheModelTest, AnswersByTheTable) {
  const CacheComponent a{0, "plm:P1"}, twin{1, "plm:P1"}, b{2, "component:2"}, null{kNull, ""};
  struct Case {
    const char* why;
    std::function<void(LockCacheModel&)> steps;
    CacheComponent read;
    bool off;
    CacheReading expected;
  };
  const std::vector<Case> cases = {
      {"the first read finds nothing", [](LockCacheModel&) {}, a, false, {kFail, std::nullopt, std::nullopt}},
      {"switched off by the environment", [](LockCacheModel&) {}, a, true, {kFail, std::nullopt, std::nullopt}},
      {"a written lock",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({a}, {"alice"}, {"true"}, true);
       },
       a,
       false,
       {0, "true", "alice"}},
      {"a record found by the PLM identity",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({a}, {"alice"}, {"true"}, true);
       },
       twin,
       false,
       {0, "true", "alice"}},
      {"unlocked: no user",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({b}, {"bob"}, {"false"}, true);
       },
       b,
       false,
       {0, "false", std::nullopt}},
      {"a write before any read makes no table",
       [&](LockCacheModel& m) {
         m.Write({a}, {"alice"}, {"true"}, true);
         m.Read(b, false, 0);
       },
       a,
       false,
       {kFail, std::nullopt, std::nullopt}},
      {"the same notification twice counts once",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({b}, {"x"}, {"false"}, true);
         m.LockUnlock(1, {a}, true, "alice");
         m.Write({a}, {""}, {""}, false);
         m.LockUnlock(1, {a}, true, "alice");
       },
       a,
       false,
       {kFail, std::nullopt, std::nullopt}},
      {"a refresh forgets",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({a}, {"alice"}, {"true"}, true);
         m.Refresh({a}, true);
       },
       a,
       false,
       {kFail, std::nullopt, std::nullopt}},
      {"a null component",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({a}, {"alice"}, {"true"}, true);
       },
       null,
       false,
       {kFail, std::nullopt, std::nullopt}},
      {"after the exit nothing",
       [&](LockCacheModel& m) {
         m.Read(a, false, 0);
         m.Write({a}, {"alice"}, {"true"}, true);
         m.Exit();
       },
       a,
       false,
       {kFail, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    LockCacheModel m;
    c.steps(m);
    EXPECT_EQ(m.Read(c.read, c.off, 0), c.expected) << c.why;
  }
}

TEST(LockCacheModelTest, ThePurgeAtATransactionEnd) {
  const CacheComponent a{0, "plm:P1"}, b{2, "component:2"};
  LockCacheModel m;
  m.Read(a, false, 0);
  m.Write({a, b}, {"alice", "bob"}, {"true", "true"}, true);
  EXPECT_EQ(m.TransactionSubscriptions(), 0);
  m.WindowNotified(0);  // a window of the service's layout arms the purge
  EXPECT_EQ(m.TransactionSubscriptions(), 1);
  m.EndTransaction([](const std::string& key) { return key == "plm:P1"; });
  EXPECT_EQ(m.TransactionSubscriptions(), 0);
  EXPECT_EQ(m.Read(a, false, 0).result, 0) << "it resolves: kept";
  EXPECT_EQ(m.Read(b, false, 0).result, kFail) << "no PLM identity: purged";
}

TEST(UtilitiesModelTest, QuadrantsByTheTable) {
  const std::pair<const char*, int> numbers[] = {{"North", 1}, {"South", 2}, {"East", 3},
                                                 {"West", 4},  {"north", 0}, {"", 0}};
  for (const auto& [name, number] : numbers) EXPECT_EQ(QuadrantNumber(name), number) << name;
  const std::pair<const char*, const char*> ids[] = {
      {"Q_West_1", "West"}, {"_East_", "East"}, {"North", "North"}, {"Q_South", "South"}, {"", ""}};
  for (const auto& [id, quadrant] : ids) EXPECT_EQ(QuadrantOfFullId(id), quadrant) << id;
}

TEST(UtilitiesModelTest, AnActivationCallsTheCurrentWindowsCompass) {
  CompassWindow none;
  EXPECT_EQ(ActivateQuadrant(none, "West", "Q_West_1").result, kFail) << "no current window";
  CompassWindow window;
  window.exists = true;
  Activation a = ActivateQuadrant(window, "West", "Q_West_1");
  EXPECT_EQ(a.result, 0);
  ASSERT_FALSE(a.calls.empty());
  EXPECT_EQ(a.calls.front(), "SetActiveQuadrant(4)");
}

}  // namespace
}  // namespace vek_model
