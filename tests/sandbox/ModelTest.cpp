// The reference models on their own, each against a table of cases that
// state its rules in a line each: the validator and every sandbox session
// check the module against them, so a fault in a model would pass a faulty
// module or fail a sound one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ColoringModel.h"
#include "LockCacheModel.h"
#include "ModelTypes.h"
#include "PaletteModel.h"
#include "UtilitiesModel.h"

namespace vek_model {
namespace {

// Compares four models with expected answers written out here or recounted by simpler means. A
// table row holds a `why` text for the failure message, often with steps as a lambda, and the loop
// below the table runs those steps on a new model before asking for the answer, so no state passes
// from row to row. The random sessions of the colouring and lock cache models instead check the
// bookkeeping after every step against a plain walk over the records. Their generators have fixed
// seeds, so a failing session and step number can be reproduced. The host answer tests send one
// result code at a time through a chain of calls, holding the other answers at success.
TEST(PaletteModelTest, TheNearestReferenceColourByTheTable) {
  struct Case {
    int r, g, b;
    int position;  // 0-based
    const char* why;
  };
  // The texts count the palette from 1 while `position` counts from 0, so "equally near 5 and 14"
  // expects 4 and "equally near 1 and 4" expects 0. The extreme rows need a type wider than int in
  // the distance: INT_MIN minus the green 191 of position 6 already falls below the int range.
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
  // Position 6 is (0, 191, 255), so the distance is 0 + 1*1 + 5*5 = 26, with no square root taken.
  EXPECT_EQ(SquaredDistance(0, 190, 250, 6), 26u);
}

// A colouring session in steps, then what a node of a container shows.
struct ColoringCase {
  const char* why;
  // Runs on a fresh model, so a row must do its own registering. The lambdas capture by reference,
  // which is sound because they run inside the test whose vectors they use.
  std::function<void(ColoringModel&)> steps;
  int container;
  // The objects the node offers, in order. A null among them does not end the search, as the last
  // row shows with {kNull, 1}.
  std::vector<int> candidates;
  // Empty means that the model gives no colour, which is a different answer from some default
  // icon's name.
  std::optional<std::string> icon;
  // Checked apart from the icon because the two can differ: a window may have coloured, leaving
  // the flag true, while this node still gets no colour.
  bool flag;
};

TEST(ColoringModelTest, WhatANodeShowsByTheTable) {
  const std::vector<int> c10{10};
  const std::vector<int> objects{1, 2};
  // The arguments of Set after the window are the containers, the objects, then the red, green,
  // blue and T arrays. The arrays run parallel to the objects: with {255, 0}, {0, 0}, {0, 255},
  // object 1 at index 0 is red and object 2 at index 1 is blue.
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
         // Index 0 is red and index 1 is blue, so a model that let the later listing win would
         // answer blue here.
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
         // Object 2 sits at index 1, but the blue array has only index 0. The missing component
         // leaves it without a colour, while the flag is still set.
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
         // Window 0 keeps its record and is never reset itself, yet its node loses the colour,
         // because the flag belongs to the model and not to a window.
         m.Reset(1);
       },
       10,
       {1},
       std::nullopt,
       false},
      {"an unregistered window has no record",
       [&](ColoringModel& m) {
         // Without a Register first, Set has no record to fill and does not raise the flag either.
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
         // The null still takes up index 0, so object 1 reads index 1, which is red. If nulls were
         // squeezed out before the colours were matched, it would come out blue.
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
  // Object 1 stands at two positions and a null at the last, so four entries must shrink to the
  // two distinct objects that Set and Reset return.
  const std::vector<int> objects{1, 2, 1, kNull};
  m.Register(0);
  EXPECT_EQ(m.Set(0, &containers, &objects, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}), (std::vector<int>{1, 2}));
  EXPECT_EQ(m.ObjectReferences(1), 1) << "one index entry, however often listed";
  EXPECT_EQ(m.ContainerReferences(11), 1);
  EXPECT_EQ(m.Reset(0), (std::vector<int>{1, 2})) << "a reset redraws what was indexed";
  EXPECT_EQ(m.ObjectReferences(1), 0);
  EXPECT_EQ(m.ContainerReferences(11), 1) << "a reset leaves the containers";
  // Container references last as long as the record, whereas the object references already went
  // with the reset above.
  m.Unregister(0);
  EXPECT_EQ(m.ContainerReferences(11), 0);
}

// The indexes and counts kept beside the records answer what a plain walk
// over the records in registration order does: a window's first record, the
// first record that holds a container, the references on each object and
// container. Random sessions of a few windows, containers and objects, with
// windows registered twice, unregistered when unknown, refusing access and
// listing objects again or null.
TEST(ColoringModelTest, TheIndexesAnswerAsAWalkOverTheRecords) {
  // The ranges are small on purpose of collision: with 4 windows and 5 containers over 40 steps,
  // double registrations and shared containers come up often.
  constexpr int kWindows = 4, kContainers = 5, kObjects = 6;
  std::minstd_rand random(11);
  // Gives 0 to n - 1. The session's course depends on the order of these calls, so adding or
  // moving one changes the steps that follow.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int session = 0; session < 300; ++session) {
    ColoringModel m;
    // The expected order, kept without asking the model. A window registered twice stands here
    // twice.
    std::vector<int> order;  // the windows of the records, as registered
    for (int step = 0; step < 40; ++step) {
      const int window = pick(kWindows);
      // Two of the five values register, so records tend to gather instead of being removed as
      // fast as they come.
      switch (pick(5)) {
        case 0:
        case 1:
          m.Register(window);
          order.push_back(window);
          break;
        case 2:
          // Manager() must be asked before Unregister, which may change the answer. Without a
          // manager the records are expected to stay as they are; otherwise only the window's
          // earliest registration goes, which is the one std::find meets first.
          if (m.Manager())
            if (auto it = std::find(order.begin(), order.end(), window); it != order.end()) order.erase(it);
          m.Unregister(window);
          break;
        case 3: {
          std::vector<int> containers, objects;
          // Gives 0 to 3 containers, and the same one may be drawn more than once. The recount
          // below relies on such repeats being counted.
          for (int n = pick(4); n > 0; --n) containers.push_back(pick(kContainers));
          // Gives 1 to 4 objects, about one in five of them null. The count is drawn once, when
          // the loop starts.
          for (int n = 1 + pick(4); n > 0; --n) objects.push_back(pick(5) ? pick(kObjects) : kNull);
          // As long as the object list, so no object here lacks a colour component.
          const std::vector<int> values(objects.size(), 7);
          // A draw of 0, one in four, passes a null pointer, which stands for a window refusing
          // access to its containers.
          m.Set(window, pick(4) ? &containers : nullptr, &objects, values, values, values, {});
          break;
        }
        default:
          m.Reset(window);
          break;
      }
      // Collected anew after each step, since a step may add or remove records and leave older
      // pointers dangling.
      std::vector<const ColoringModel::Record*> records;
      for (const auto& [registration, record] : m.Records()) records.push_back(&record);
      std::vector<int> windows;
      for (const auto* r : records) windows.push_back(r->window);
      // This comes first because the walks below take the records' order as their truth. A
      // mismatch ends the test rather than spreading into misleading failures.
      ASSERT_EQ(windows, order) << "session " << session << " step " << step;
      // The return type is spelled out because the two returns, a record pointer and nullptr,
      // would otherwise be deduced as different types.
      auto first = [&](auto holds) -> const ColoringModel::Record* {
        for (const auto* r : records)
          if (holds(*r)) return r;
        return nullptr;
      };
      // Compares addresses, not contents, so with two records of one window the model must give
      // the earlier one itself.
      for (int w = 0; w < kWindows; ++w)
        ASSERT_EQ(m.FirstOf(w), first([&](const auto& r) { return r.window == w; })) << "window " << w;
      for (int c = 0; c < kContainers; ++c) {
        // Returns a count that serves twice: as a truth value when looking for the first holder,
        // and as a number in the sum below.
        auto holds = [&](const auto& r) { return std::count(r.containers.begin(), r.containers.end(), c); };
        // With no manager the expected choice is null even if records still hold the container.
        const auto* expected = m.Manager() ? first(holds) : nullptr;
        ASSERT_EQ(m.ColorChoice(c, {0}).record, expected) << "container " << c << " session " << session;
        int references = 0;
        // A container listed twice in one record adds 2 here, unlike an object, which adds at most
        // 1 for each record.
        for (const auto* r : records) references += static_cast<int>(holds(*r));
        ASSERT_EQ(m.ContainerReferences(c), references) << "container " << c << " session " << session;
      }
      for (int o = 0; o < kObjects; ++o) {
        int references = 0;
        for (const auto* r : records) references += r->PositionOf(o) ? 1 : 0;
        ASSERT_EQ(m.ObjectReferences(o), references) << "object " << o << " session " << session;
      }
    }
  }
}

TEST(LockCacheModelTest, AnswersByTheTable) {
  // `a` and `twin` are different components with one key, so a record written for the first must
  // answer for the second.
  const CacheComponent a{0, "plm:P1"}, twin{1, "plm:P1"}, b{2, "component:2"}, null{kNull, ""};
  struct Case {
    const char* why;
    std::function<void(LockCacheModel&)> steps;
    CacheComponent read;
    bool off;
    // In order: the result code, the lock status and the lock user. A miss is kFail with both
    // texts empty.
    CacheReading expected;
  };
  const std::vector<Case> cases = {
      {"the first read finds nothing", [](LockCacheModel&) {}, a, false, {kFail, std::nullopt, std::nullopt}},
      {"switched off by the environment", [](LockCacheModel&) {}, a, true, {kFail, std::nullopt, std::nullopt}},
      {"a written lock",
       [&](LockCacheModel& m) {
         // The read is needed for its side effect: it makes the table. Without it the write would
         // be lost, as the row on writing before any read shows.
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
         // A user is passed, but the status "false" means that the reading reports none.
         m.Write({b}, {"bob"}, {"false"}, true);
       },
       b,
       false,
       {0, "false", std::nullopt}},
      {"a write before any read makes no table",
       [&](LockCacheModel& m) {
         m.Write({a}, {"alice"}, {"true"}, true);
         // This read makes the table, but only after the write, so the lock of `a` was never kept.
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
         // The false at the end makes this a reset, which removes the record the first
         // notification made. Notification 1 then arrives again; were it handled anew, `a` would
         // be locked once more and the read would succeed.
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
    // The read under test comes after the steps and can itself be the first one, as in the opening
    // two rows, whose steps are empty.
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
  // The callback tells whether a key still resolves. It accepts only the key of `a`, so the record
  // of `b` is dropped although both were written together.
  m.EndTransaction([](const std::string& key) { return key == "plm:P1"; });
  // The subscription lasts for one purge; another window notification would have to arm it again.
  EXPECT_EQ(m.TransactionSubscriptions(), 0);
  EXPECT_EQ(m.Read(a, false, 0).result, 0) << "it resolves: kept";
  EXPECT_EQ(m.Read(b, false, 0).result, kFail) << "no PLM identity: purged";
}

// The references counted beside the cache's records are those a walk over
// the records finds: random sessions of writes and resets, lock and unlock
// notifications, refreshes, purges and exits over components of which two
// share a PLM identity (a record of one is replaced by the other's).
TEST(LockCacheModelTest, TheReferencesCountedAreThoseOfTheRecords) {
  // The first four carry their own index as number, which lets the check below run over 0 to 3.
  // The null one is mixed in to show that it upsets no count.
  const std::vector<CacheComponent> components = {
      {0, "plm:P1"}, {1, "plm:P1"}, {2, "component:2"}, {3, "plm:P3"}, {kNull, ""}};
  std::minstd_rand random(5);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int session = 0; session < 200; ++session) {
    LockCacheModel m;
    // Makes the table; without it the writes that follow would keep nothing and the counts would
    // agree at zero without testing anything.
    m.Read(components[0], false, 0);
    for (int step = 0; step < 30; ++step) {
      std::vector<CacheComponent> named;
      // A component, or both of the pair sharing an identity, can be named more than once in a
      // single call.
      for (std::size_t n = 1 + pick(3); n > 0; --n) named.push_back(components[pick(components.size())]);
      const std::vector<std::string> users(named.size(), "alice"), statuses(named.size(), "true");
      switch (pick(6)) {
        case 0:
        case 1:
          // Two draws in three write the locks and the third resets them.
          m.Write(named, users, statuses, pick(3) != 0);
          break;
        case 2:
          // The step number identifies the notification, so none is dropped as a repeat of an
          // earlier one.
          m.LockUnlock(step, named, pick(2) == 0, "bob");
          break;
        case 3:
          m.Refresh(named, true);
          break;
        case 4:
          // Arms the purge, without which the transaction end would have nothing to do. The shared
          // key always resolves, and other keys do so about half the time.
          m.WindowNotified(0);
          m.EndTransaction([&](const std::string& key) { return key == "plm:P1" || pick(2) == 0; });
          break;
        default:
          // About one step in 48 exits, and the session then goes on, so the counts are also
          // checked for calls made after an exit.
          if (pick(8) == 0) m.Exit();
          break;
      }
      for (int c = 0; c < 4; ++c) {
        int references = 0;
        // The holder is the component whose reference the record keeps. When a write through
        // component 1 replaces the record of component 0, the count must move from one to the
        // other.
        for (const auto& [key, entry] : m.Records()) references += entry.holder == c ? 1 : 0;
        ASSERT_EQ(m.References(c), references) << "component " << c << " session " << session << " step " << step;
      }
    }
  }
}

// Every call whose result the module reads: any negative result is a
// failure, whatever its value, and any other a success, 0 or not.
TEST(HostAnswersModelTest, AnyNegativeResultIsAFailureAndAnyOtherASuccess) {
  // Goes through int so that the value is negative even where long has 64 bits. Converted straight
  // to such a long, 0x8000FFFF would be the positive 2147549183 and count as a success.
  const long kUnexpected = static_cast<long>(static_cast<int>(0x8000FFFFu));
  // The values 1, 2 and INT_MAX catch a check for equality with 0, and -1 and INT_MIN catch one
  // that knows only particular failure codes.
  const struct {
    long code;
    bool success;
  } codes[] = {
      {kFail, false}, {kNoInterface, false}, {kUnexpected, false}, {-1, false}, {INT_MIN, false}, {0, true}, {1, true},
      {2, true},      {INT_MAX, true}};
  const CacheComponent a{0, "plm:P1"};
  for (const auto& [code, success] : codes) {
    const std::string why = "code " + std::to_string(code);
    // A window's container-access query: a success hands out the containers.
    ColoringModel coloring;
    coloring.Register(0);
    const std::vector<int> containers = {10}, objects = {1};
    // The container list is handed over with failing codes too, so only the code can decide
    // whether the node gets its colour.
    coloring.Set(0, ColoringModel::Access{code, &containers}, &objects, {255}, {0}, {0}, {0});
    EXPECT_EQ(coloring.ColorIcon(10, {1}).has_value(), success) << why;
    // The compass's two queries and UpdateBehavior.
    CompassWindow window;
    window.exists = true;
    window.behaviorQuery = code;
    // A failure of this query comes back as kFail whatever its code, while a failure of the
    // customization query below comes back unchanged.
    EXPECT_EQ(ActivateQuadrant(window, "North", "Q_North_1").result, success ? 0 : kFail) << why;
    // Put back to success so that the next check sees the effect of one answer alone.
    window.behaviorQuery = 0;
    window.customizationQuery = code;
    const Activation customized = ActivateQuadrant(window, "North", "Q_North_1");
    EXPECT_EQ(customized.result, success ? 0 : code) << why;
    // A failed customization query ends the activation after one recorded call; a successful one
    // leads to three.
    EXPECT_EQ(customized.calls.size(), success ? 3u : 1u) << why;
    window.customizationQuery = 0;
    window.updateResult = code;
    EXPECT_EQ(ActivateQuadrant(window, "North", "Q_North_1").result, code) << why << ": passed on as it is";
    // GetEventManager as the service is made: a success subscribes it to the
    // locks.
    LockCacheModel cache;
    cache.Read(a, false, 0, ServiceAnswers{code, true, true});
    // Leaves an unlocked record behind, so the read finds an entry either way and names alice only
    // if the notification was handled.
    cache.Write({a}, {"bob"}, {"false"}, true);
    cache.LockUnlock(1, {a}, true, "alice");
    EXPECT_EQ(cache.Read(a, false, 0).lockUser == std::optional<std::string>("alice"), success) << why;
    // ListObjects: a success records the lock.
    LockCacheModel listed;
    listed.Read(a, false, 0);
    listed.Write({a}, {"bob"}, {"false"}, true);
    listed.LockUnlock(1, {a}, true, "alice", NotificationAnswers{true, code});
    EXPECT_EQ(listed.Read(a, false, 0).lockUser == std::optional<std::string>("alice"), success) << why;
    // GetResolutionSpace (with the space handed out on failure too) and
    // Resolve: a record stays only when both succeed.
    for (const bool handOut : {false, true})
      for (const bool spaceCode : {true, false}) {
        // Of the two calls one gets the code under test and the other gets 0. With -1 for the
        // space nothing is purged and the read gives 0; with -1 for Resolve the record goes and
        // the read gives kFail. Whether a failing call hands out its space must make no
        // difference.
        LockCacheModel purged;
        purged.Read(a, false, 0);
        purged.Write({a}, {"bob"}, {"true"}, true);
        purged.WindowNotified(0);
        const long space = spaceCode ? code : 0, resolve = spaceCode ? 0 : code;
        purged.EndTransaction(
            [&](const std::string&) {
              return ResolveAnswer{resolve, true};
            },
            SpaceAnswer{space, true, handOut});
        // No space, no purge: the record stays; a space and a failing Resolve
        // remove it.
        EXPECT_EQ(purged.Read(a, false, 0).result, spaceCode || success ? 0 : kFail) << why;
      }
    // The VEKIPLMComponent query and GetIdentificator: a record finds its
    // component by its PLM identity only when both succeed; a refresh forgets
    // only components whose query succeeds.
    EXPECT_EQ(LockCacheModel::Identify(0, "P1", code).key, success ? "plm:P1" : "component:0") << why;
    // The interface query succeeds here and only the last answer varies. On failure the key falls
    // back to the component's own number.
    EXPECT_EQ(LockCacheModel::Identify(0, "P1", 0, code).key, success ? "plm:P1" : "component:0") << why;
    LockCacheModel refreshed;
    refreshed.Read(a, false, 0);
    refreshed.Write({a}, {"bob"}, {"true"}, true);
    // The third field is the answer to the component's interface query. The expectation is turned
    // round from the others: success means that the record is forgotten, so the read must fail.
    refreshed.Refresh({CacheComponent{0, "plm:P1", code}}, true);
    EXPECT_EQ(refreshed.Read(a, false, 0).result, success ? kFail : 0) << why;
  }
  EXPECT_EQ(LockCacheModel::Identify(0, std::nullopt, 0, 1).key, "component:0") << "a success with no identity";
  EXPECT_EQ(LockCacheModel::Identify(0, "P1").key, "plm:P1") << "the host's own answers";
}

// What the host hands the module that it did not make itself: a derived
// notification class is remembered but records nothing; a service object of
// the host's changes nothing of the module's.
TEST(HostAnswersModelTest, ADerivedNotificationAndTheHostsOwnService) {
  const CacheComponent a{0, "plm:P1"};
  LockCacheModel m;
  m.Read(a, false, 0);
  m.Write({a}, {"bob"}, {"false"}, true);
  // The second answer, 0, is a success, so only the first one, false for a derived class, can keep
  // the lock from being recorded.
  m.LockUnlock(1, {a}, true, "alice", NotificationAnswers{false, 0});
  EXPECT_EQ(m.Read(a, false, 0), (CacheReading{0, "false", std::nullopt})) << "not a lock";
  EXPECT_EQ(m.LastNotification(), std::optional<int>(1)) << "remembered all the same";
  m.HostService();
  EXPECT_TRUE(m.Service());
  EXPECT_EQ(m.RecordCount(), 1u);
  EXPECT_EQ(LockCacheModel::ServiceMetaObject(24),
            (MetaObjectArguments{"VEKPLMLockCacheServices", "VEKNull", "VEKCompassNavigator", 1, 24}));
  EXPECT_EQ(LockCacheModel::ServiceCommand(), (CommandArguments{true, std::nullopt}));
}

TEST(UtilitiesModelTest, QuadrantsByTheTable) {
  // Matching is case-sensitive, and a name that is not one of the four gives 0.
  const std::pair<const char*, int> numbers[] = {{"North", 1}, {"South", 2}, {"East", 3},
                                                 {"West", 4},  {"north", 0}, {"", 0}};
  for (const auto& [name, number] : numbers) EXPECT_EQ(QuadrantNumber(name), number) << name;
  // The quadrant is the part after the first underscore, up to the next one if there is one; an id
  // without underscores is taken whole.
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
  // An ASSERT, because front() on an empty vector is undefined and the test must stop before it.
  ASSERT_FALSE(a.calls.empty());
  // West is number 4 in the quadrant table, and setting it must be the first call made.
  EXPECT_EQ(a.calls.front(), "SetActiveQuadrant(4)");
}

}  // namespace
}  // namespace vek_model
