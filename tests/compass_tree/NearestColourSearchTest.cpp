// The nearest-colour search against a plain scan of all 54 positions, for
// every in-range colour and a broad sample of out-of-range ones. (Compiled with
// optimisation in every configuration: it makes 2^24 searches.)
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "CompassTreeFixture.h"

namespace {

class NearestColourSearchTest : public CompassTreeTest {
protected:
  void SetUp() override {
    CompassTreeTest::SetUp();
    BuildColorPalette();
    for (int i = 1; i <= ColorPalette.Size(); ++i) {
      const auto* entry = static_cast<const ColorIconEntry*>(ColorPalette[i]);
      palette_[i - 1] = {entry->r, entry->g, entry->b};
    }
  }
  void TearDown() override {
    ReleaseColorPalette();
    CompassTreeTest::TearDown();
  }

  // The squared difference of any int channel from a palette channel, exact
  // (at most 3 * (2^31 + 255)^2 in a sum, below 2^64).
  static std::uint64_t Square(int channel, int reference) {
    const std::int64_t d = std::int64_t{channel} - reference;
    const auto m = static_cast<std::uint64_t>(d < 0 ? -d : d);
    return m * m;
  }

  // Every position in order; the first seeds the minimum, only a strictly
  // smaller distance replaces it, an exact match stops.
  int Scan(int r, int g, int b) const {
    int chosen = -1;
    std::uint64_t best = 0;
    for (int i = 0; i < 54; ++i) {
      const std::uint64_t d = Square(r, palette_[i][0]) + Square(g, palette_[i][1]) + Square(b, palette_[i][2]);
      if (d == 0) return i + 1;
      if (chosen == -1 || d < best) {
        chosen = i + 1;
        best = d;
      }
    }
    return chosen;
  }

  // The same scan in int arithmetic, exact in range (at most 3 * 255^2).
  int ScanInRange(int r, int g, int b) const {
    int chosen = -1;
    int best = 0;
    for (int i = 0; i < 54; ++i) {
      const int dr = r - palette_[i][0];
      const int dg = g - palette_[i][1];
      const int db = b - palette_[i][2];
      const int d = dr * dr + dg * dg + db * db;
      if (d == 0) return i + 1;
      if (chosen == -1 || d < best) {
        chosen = i + 1;
        best = d;
      }
    }
    return chosen;
  }

  Rgb palette_[54]{};
};

TEST_F(NearestColourSearchTest, EveryInRangeColourGetsThePositionOfAFullScan) {
  long wrong = 0;
  std::ostringstream first;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const int found = NearestPalettePosition(r, g, b);
        const int expected = ScanInRange(r, g, b);
        if (found != expected && wrong++ < 5)
          first << " (" << r << "," << g << "," << b << "): " << found << " for " << expected;
      }
  EXPECT_EQ(wrong, 0) << first.str();
}

// Out of range the search scans every position. The sample: colours with one,
// two or three channels just outside 0..255 and the others anywhere in it,
// colours far outside, and the extremes of int. It is broad enough that each
// position that can be nearest to an out-of-range colour is the answer at
// least once: all but the two greys 15 (128, 128, 128) and 44 (136, 136, 136),
// which lie so deep inside that every colour nearer to them than to any other
// is in range (the test above covers them).
TEST_F(NearestColourSearchTest, OutOfRangeColoursGetThePositionOfAFullScan) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state](int low, int high) {  // uniform enough in [low, high]
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return low + static_cast<int>((state >> 33) % static_cast<std::uint64_t>(high - low + 1));
  };
  std::vector<Rgb> sample = {
      {300, -20, 0},           {-1, -1, -1},      {256, 256, 256}, {INT_MAX, 0, 0}, {INT_MIN, INT_MIN, INT_MIN},
      {INT_MAX, INT_MIN, 128}, {-46341, 46341, 0}};
  for (int n = 0; n < 30000; ++n) {
    Rgb c{next(0, 255), next(0, 255), next(0, 255)};
    const int outside = next(1, 7);  // which channels lie outside, as bits
    for (int k = 0; k < 3; ++k) {
      if (!(outside >> k & 1)) continue;
      const int beyond = n % 10 == 0 ? next(1, 1 << 20) : next(1, 64);
      c[k] = next(0, 1) ? -beyond : 255 + beyond;
    }
    sample.push_back(c);
  }
  std::set<int> answers;
  long wrong = 0;
  std::ostringstream first;
  for (const Rgb& c : sample) {
    const int found = NearestPalettePosition(c[0], c[1], c[2]);
    const int expected = Scan(c[0], c[1], c[2]);
    answers.insert(expected);
    if (found != expected && wrong++ < 5)
      first << " (" << c[0] << "," << c[1] << "," << c[2] << "): " << found << " for " << expected;
  }
  EXPECT_EQ(wrong, 0) << first.str();
  std::string missing;
  for (int position = 1; position <= 54; ++position)
    if (position != 15 && position != 44 && !answers.count(position)) missing += " " + std::to_string(position);
  EXPECT_EQ(missing, "") << "positions never the answer of the sample";

  VEKUnicodeString name;
  ASSERT_EQ(GetNearestPaletteIconName(300, -20, 0, name), S_OK);
  EXPECT_EQ(name.Str(), "I_Color_255_000_000_000");
}

}  // namespace
