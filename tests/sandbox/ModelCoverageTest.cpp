// What the models count for --coverage where the count is not a plain mark
// on a path: the positions the palette's full scan can answer, and the
// shapes of the module's tables as the colouring model follows them. A count
// that is never taken lets a run pass that never reached the path; one taken
// at the wrong time reports as reached what no session reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "ColoringModel.h"
#include "ModelCoverage.h"
#include "PaletteModel.h"

namespace vek_model {
namespace {

// The counts a step adds.
class Counted {
public:
  Counted() : before_(ReachCounts(), ReachCounts() + kReachCount) {}
  std::uint64_t operator[](Reach reach) const {
    const int i = static_cast<int>(reach);
    return ReachCounts()[i] - before_[static_cast<std::size_t>(i)];
  }

private:
  std::vector<std::uint64_t> before_;
};

bool OutOfRange(const Rgb& c) {
  auto out = [](int v) { return v < 0 || v > 255; };
  return out(c.r) || out(c.g) || out(c.b);
}

// Every colour one step outside 0..255 (one channel at -1 or 256, the others
// in -1..256): a region of a reference colour that reaches outside the cube
// holds such colours, as it is convex and holds its colour inside. The full
// scan answers exactly the positions said to be reachable, each counted.
TEST(ModelCoverageTest, TheFullScanAnswersEveryPositionButTheTwoInside) {
  Counted counted;
  std::set<int> answered;
  for (int face = 0; face < 6; ++face)
    for (int u = -1; u <= 256; ++u)
      for (int v = -1; v <= 256; ++v) {
        const int out = face % 2 ? 256 : -1;
        int channels[3] = {u, v, u};
        channels[face / 2] = out;
        channels[(face / 2 + 1) % 3] = u;
        channels[(face / 2 + 2) % 3] = v;
        answered.insert(NearestReference(channels[0], channels[1], channels[2]));
      }
  for (int p = 0; p < kReferenceColorCount; ++p) {
    EXPECT_EQ(answered.count(p) == 1, FullScanReachable(p)) << "position " << p + 1;
    EXPECT_EQ(counted[FullScanAnswer(p)] > 0, FullScanReachable(p)) << "position " << p + 1;
    EXPECT_EQ(Describe(static_cast<int>(FullScanAnswer(p))).unreachable == nullptr, FullScanReachable(p));
  }
  EXPECT_FALSE(FullScanReachable(14));  // (128,128,128)
  EXPECT_FALSE(FullScanReachable(43));  // (136,136,136)
}

// The generator's fallback colour of each reachable position is out of range
// and answered with that position; an in-range colour counts no answer.
TEST(ModelCoverageTest, EachWitnessIsAnsweredWithItsPosition) {
  for (int p = 0; p < kReferenceColorCount; ++p) {
    if (!FullScanReachable(p)) continue;
    const Rgb w = EdgeWitness(p);
    EXPECT_TRUE(OutOfRange(w)) << "position " << p + 1;
    Counted counted;
    EXPECT_EQ(NearestReference(w.r, w.g, w.b), p) << "position " << p + 1;
    EXPECT_EQ(counted[FullScanAnswer(p)], 1u);
  }
  Counted counted;
  NearestReference(128, 128, 128);
  EXPECT_EQ(counted[FullScanAnswer(14)], 0u);
}

constexpr int kWindow = 1000, kContainer = 2000;

// One window with one container, coloured: objects 0..n-1 with the colours.
struct Colouring {
  ColoringModel model;
  std::vector<int> objects;
  explicit Colouring(const std::vector<Rgb>& colours) {
    model.Register(kWindow);
    Colour(colours);
  }
  void Colour(const std::vector<Rgb>& colours) {
    std::vector<int> r, g, b, t;
    objects.clear();
    for (std::size_t i = 0; i < colours.size(); ++i) {
      objects.push_back(static_cast<int>(i));
      r.push_back(colours[i].r);
      g.push_back(colours[i].g);
      b.push_back(colours[i].b);
      t.push_back(0);
    }
    const std::vector<int> containers = {kContainer};
    model.Set(kWindow, &containers, &objects, r, g, b, t);
  }
  void Display(int object) { model.ColorIcon(kContainer, {object}); }
};

std::vector<Rgb> Distinct(int n) {
  std::vector<Rgb> colours;
  for (int i = 0; i < n; ++i) colours.push_back({i, 255 - i, (i * 7) % 256});
  return colours;
}

// The icon-name index follows the colours the module caches: made for the
// first, grown at the 9th (16 slots at most half full) and at the 65th (256
// slots), nothing for an object displayed again (its entry keeps the name).
TEST(ModelCoverageTest, TheIconNameIndexGrowsWithTheColoursCached) {
  Colouring c(Distinct(70));
  Counted counted;
  for (int i = 0; i < 8; ++i) c.Display(i);
  for (int i = 0; i < 8; ++i) c.Display(i);
  EXPECT_EQ(counted[Reach::IconIndexMade], 1u);
  EXPECT_EQ(counted[Reach::IconIndexGrows], 0u);
  c.Display(8);
  EXPECT_EQ(counted[Reach::IconIndexGrows], 1u);
  for (int i = 9; i < 64; ++i) c.Display(i);
  EXPECT_EQ(counted[Reach::IconIndexGrowsLarge], 0u);
  c.Display(64);
  EXPECT_EQ(counted[Reach::IconIndexGrowsLarge], 1u);
  EXPECT_GT(counted[Reach::IconIndexCollision], 0u);
}

// A colour met again by another object is looked up: with many colours some
// are found past their home slot. An object displayed again keeps its name;
// after a recolouring, which keeps the cache, the new entries look their
// colours up again, none cached anew.
TEST(ModelCoverageTest, ColoursMetAgainAreLookedUp) {
  std::vector<Rgb> colours = Distinct(120);
  const std::vector<Rgb> once = colours;
  colours.insert(colours.end(), once.begin(), once.end());
  Colouring c(colours);
  for (int i = 0; i < 120; ++i) c.Display(i);
  Counted counted;
  for (int i = 120; i < 240; ++i) c.Display(i);
  const std::uint64_t probed = counted[Reach::IconIndexProbedHit];
  EXPECT_GT(probed, 0u);
  EXPECT_EQ(counted[Reach::IconIndexCollision], 0u);
  for (int i = 0; i < 240; ++i) c.Display(i);  // each entry keeps its name: no lookup
  EXPECT_EQ(counted[Reach::IconIndexProbedHit], probed);
  c.Colour(once);
  for (int i = 0; i < 120; ++i) c.Display(i);
  EXPECT_GT(counted[Reach::IconIndexProbedHit], probed);
  EXPECT_EQ(counted[Reach::IconIndexCollision], 0u);
  EXPECT_EQ(counted[Reach::IconIndexGrows], 0u);
}

// Emptied where the colouring is taken off, and told apart by how: a reset,
// an unregistration; once grown, also that.
TEST(ModelCoverageTest, TheIconNameIndexIsEmptiedWithItsColouring) {
  {
    Colouring c(Distinct(4));
    c.Display(0);
    Counted counted;
    c.model.Reset(kWindow);
    EXPECT_EQ(counted[Reach::IconIndexEmptiedByReset], 1u);
    EXPECT_EQ(counted[Reach::IconIndexEmptiedGrown], 0u);
    c.Colour(Distinct(4));
    c.Display(0);
    EXPECT_EQ(counted[Reach::IconIndexMade], 1u);  // made again
  }
  {
    Colouring c(Distinct(20));
    for (int i = 0; i < 20; ++i) c.Display(i);
    Counted counted;
    c.model.Unregister(kWindow);
    EXPECT_EQ(counted[Reach::IconIndexEmptiedByUnregistration], 1u);
    EXPECT_EQ(counted[Reach::IconIndexEmptiedByReset], 0u);
    EXPECT_EQ(counted[Reach::IconIndexEmptiedGrown], 1u);
  }
}

// The registry's window table by the keys it holds: it grows at the 5th and
// the 65th window, a window registered twice shares its key, a removal frees
// a key or leaves the other place, and the last removal empties the table.
TEST(ModelCoverageTest, TheRegistryWindowTableByItsKeys) {
  ColoringModel model;
  Counted counted;
  for (int w = 0; w < 4; ++w) model.Register(w);
  EXPECT_EQ(counted[Reach::RegistryWindowsGrow], 0u);
  model.Register(4);
  EXPECT_EQ(counted[Reach::RegistryWindowsGrow], 1u);
  for (int w = 5; w < 64; ++w) model.Register(w);
  EXPECT_EQ(counted[Reach::RegistryWindowsGrowLarge], 0u);
  model.Register(64);
  EXPECT_EQ(counted[Reach::RegistryWindowsGrowLarge], 1u);
  model.Register(3);
  EXPECT_EQ(counted[Reach::RegistryWindowsSharedKey], 1u);
  model.Unregister(3);
  EXPECT_EQ(counted[Reach::RegistryWindowsUnlinkKeepsKey], 1u);
  EXPECT_EQ(counted[Reach::RegistryWindowsUnlinkFreesKey], 0u);
  for (int w = 0; w < 65; ++w) model.Unregister(w);
  EXPECT_EQ(counted[Reach::RegistryWindowsUnlinkFreesKey], 65u - 16u);
  EXPECT_EQ(counted[Reach::RegistryWindowsEmptiedGrown], 1u);
  EXPECT_EQ(counted[Reach::RegistryContainersEmptiedGrown], 0u);  // it never grew
}

// The container table takes a record's containers when a colouring hands
// them out, replaces them at the next, and counts a container that two
// records hold once as a key.
TEST(ModelCoverageTest, TheRegistryContainerTableByItsKeys) {
  ColoringModel model;
  const std::vector<int> objects = {1};
  const std::vector<int> v = {0};
  Counted counted;
  for (int w = 0; w < 5; ++w) {
    model.Register(w);
    const std::vector<int> containers = {100 + w};
    model.Set(w, &containers, &objects, v, v, v, v);
  }
  EXPECT_EQ(counted[Reach::RegistryContainersGrow], 1u);
  EXPECT_EQ(counted[Reach::RegistryContainersReplaced], 0u);
  const std::vector<int> shared = {100};
  model.Set(1, &shared, &objects, v, v, v, v);
  EXPECT_EQ(counted[Reach::RegistryContainersReplaced], 1u);
  EXPECT_EQ(counted[Reach::RegistryContainersSharedKey], 1u);
  model.Set(2, nullptr, &objects, v, v, v, v);  // access refused: its containers stay
  EXPECT_EQ(counted[Reach::RegistryContainersReplaced], 1u);
  for (int w = 0; w < 5; ++w) model.Unregister(w);
  EXPECT_EQ(counted[Reach::RegistryContainersEmptiedGrown], 1u);
}

// An object index of more than 64 entries, and how it goes.
TEST(ModelCoverageTest, LargeObjectIndexes) {
  Counted counted;
  Colouring c(Distinct(64));
  EXPECT_EQ(counted[Reach::ObjectIndexLarge], 0u);
  c.Colour(Distinct(65));
  EXPECT_EQ(counted[Reach::ObjectIndexLarge], 1u);
  EXPECT_EQ(counted[Reach::ObjectIndexLargeReplaced], 0u);  // it replaced one of 64
  c.Colour(Distinct(65));
  EXPECT_EQ(counted[Reach::ObjectIndexLargeReplaced], 1u);
  c.model.Reset(kWindow);
  EXPECT_EQ(counted[Reach::ObjectIndexLargeTakenOffByReset], 1u);
  c.Colour(Distinct(65));
  c.model.Unregister(kWindow);
  EXPECT_EQ(counted[Reach::ObjectIndexLargeTakenOffByUnregistration], 1u);
  EXPECT_EQ(counted[Reach::ObjectIndexLargeTakenOffByReset], 1u);
}

}  // namespace
}  // namespace vek_model
