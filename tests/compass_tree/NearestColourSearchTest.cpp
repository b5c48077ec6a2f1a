// The nearest-colour search against a plain scan of all 54 positions, for
// every in-range colour and a table of out-of-range ones. (Compiled with
// optimisation in every configuration: it makes 2^24 searches.)
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>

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

TEST_F(NearestColourSearchTest, OutOfRangeColoursGetThePositionOfAFullScan) {
  const Rgb cases[] = {{300, -20, 0},
                       {-1, -1, -1},
                       {256, 256, 256},
                       {-1, 128, 255},
                       {128, 256, 128},
                       {0, 0, -1},
                       {1000, 1000, -1000},
                       {-40, 300, 120},
                       {255, 255, 256},
                       {INT_MAX, 0, 0},
                       {INT_MIN, INT_MIN, INT_MIN},
                       {INT_MAX, INT_MIN, 128},
                       {-46341, 46341, 0}};
  for (const Rgb& c : cases)
    EXPECT_EQ(NearestPalettePosition(c[0], c[1], c[2]), Scan(c[0], c[1], c[2])) << c[0] << "," << c[1] << "," << c[2];
  VEKUnicodeString name;
  ASSERT_EQ(GetNearestPaletteIconName(300, -20, 0, name), S_OK);
  EXPECT_EQ(name.Str(), "I_Color_255_000_000_000");
}

}  // namespace
