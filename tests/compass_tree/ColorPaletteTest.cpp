// The 54 reference colours, their icon names and the nearest-colour search.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "ColorIconEntry.h"
#include "ColorPalette.h"
#include "CompassTreeFixture.h"

namespace {

class ColorPaletteTest : public CompassTreeTest {};

// Starts from text that is no icon name, so a search that reports success without writing anything
// shows in the caller's comparison. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
std::string NameOf(int r, int g, int b) {
  VEKUnicodeString name("untouched");
  EXPECT_EQ(GetNearestPaletteIconName(r, g, b, name), S_OK);
  return name.Str();
}

// Shorter numbers are padded with zeros, 30 to 030 and 1 to 001, and a fourth group of 000 closes
// each name.
TEST_F(ColorPaletteTest, IconNameHasThreeDigitsPerChannel) {
  struct Case {
    int r, g, b;
    const char* name;
  } cases[] = {{0, 191, 255, "I_Color_000_191_255_000"},
               {210, 105, 30, "I_Color_210_105_030_000"},
               {0, 0, 0, "I_Color_000_000_000_000"},
               {1, 195, 255, "I_Color_001_195_255_000"}};
  // The string starts with other text, so a call that appended would fail the comparison.
  for (const Case& c : cases) {
    VEKUnicodeString name("replaced");
    EXPECT_EQ(ColorIconEntry(c.r, c.g, c.b).FormatColorIconName(name), S_OK);
    EXPECT_EQ(name.Str(), c.name);
  }
}

// The reference colours by position, written out here rather than taken from
// the module or the host's image catalogue.
constexpr Rgb kReference[54] = {
    {0, 0, 0},       {0, 0, 128},     {0, 0, 255},     {0, 64, 0},      {0, 128, 0},     {0, 128, 128},    // 1-6
    {0, 191, 255},   {0, 255, 0},     {0, 255, 255},   {64, 224, 208},  {127, 255, 0},   {128, 0, 0},      // 7-12
    {128, 0, 128},   {128, 128, 0},   {128, 128, 128}, {138, 43, 226},  {153, 50, 204},  {165, 42, 42},    // 13-18
    {192, 192, 192}, {210, 105, 30},  {221, 160, 221}, {230, 230, 250}, {240, 255, 255}, {245, 222, 179},  // 19-24
    {250, 128, 114}, {255, 0, 0},     {255, 0, 255},   {255, 165, 0},   {255, 192, 203}, {255, 215, 0},    // 25-30
    {255, 228, 196}, {255, 140, 0},   {255, 248, 220}, {255, 250, 250}, {255, 255, 0},   {255, 255, 240},  // 31-36
    {255, 255, 255}, {51, 255, 102},  {220, 220, 10},  {1, 195, 255},   {204, 51, 255},  {21, 21, 102},    // 37-42
    {180, 24, 120},  {136, 136, 136}, {0, 114, 178},   {0, 158, 115},   {86, 180, 233},  {204, 121, 167},  // 43-48
    {204, 204, 204}, {213, 94, 0},    {230, 159, 0},   {240, 228, 66},  {60, 60, 248},   {198, 29, 29}};   // 49-54

// Palette positions count from 1 and kReference from 0, hence i - 1. The order matters beyond this
// test, because ties in the search go to the lower position.
TEST_F(ColorPaletteTest, BuildGivesTheReferenceColoursInOrderWithDistinctShowableNames) {
  BuildColorPalette();
  ASSERT_EQ(ColorPalette.Size(), 54);
  std::set<std::string> names;
  for (int i = 1; i <= 54; ++i) {
    SCOPED_TRACE("position " + std::to_string(i));
    const auto* entry = static_cast<const ColorIconEntry*>(ColorPalette[i]);
    // Stops the test here, before the entry is dereferenced.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((Rgb{entry->r, entry->g, entry->b}), kReference[i - 1]);
    EXPECT_TRUE(entry->iconName.IsEmpty());
    VEKUnicodeString name;
    entry->FormatColorIconName(name);
    // "I_Color_" has 8 characters, and four groups of three digits with three underscores between
    // them have 15, together 23.
    EXPECT_EQ(name.GetLengthInChar(), 23);
    // The host must answer with the same text it was given; a null answer fails too.
    EXPECT_STREQ(VEKGraphNode::isPixmapNameValid(name), name.ConvertToChar());
    names.insert(name.Str());
  }
  // Equal names would fall together in the set and leave fewer than 54.
  EXPECT_EQ(names.size(), 54u);
}

// Exact matches, ties to the lower position, close neighbours, out-of-range
// channels, and channels whose squared differences exceed 32 bits.
TEST_F(ColorPaletteTest, NearestColourTable) {
  // (1, 194, 255) is 10 from (0, 191, 255) but 1 from (1, 195, 255). For a red of 50000 the
  // difference to 255 is 49745, whose square, 2474565025, is past INT_MAX. Three channels at
  // INT_MIN give squares of at least 2^62 each, and their sum leaves the signed 64-bit range.
  BuildColorPalette();
  struct Case {
    int r, g, b;
    const char* name;
  } cases[] = {
      {255, 165, 0, "I_Color_255_165_000_000"},
      {128, 128, 128, "I_Color_128_128_128_000"},
      {0, 32, 0, "I_Color_000_000_000_000"},   // 1024 from positions 1 and 4
      {0, 96, 0, "I_Color_000_064_000_000"},   // 1024 from positions 4 and 5
      {0, 96, 64, "I_Color_000_064_000_000"},  // 5120 from positions 4, 5 and 6
      {0, 192, 255, "I_Color_000_191_255_000"},
      {1, 194, 255, "I_Color_001_195_255_000"},
      {300, -20, 0, "I_Color_255_000_000_000"},
      {10, 10, 10, "I_Color_000_000_000_000"},
      {12, 12, 12, "I_Color_000_000_000_000"},
      {50000, 0, 0, "I_Color_255_000_000_000"},
      {INT_MAX, INT_MAX, INT_MAX, "I_Color_255_255_255_000"},
      {INT_MIN, INT_MIN, INT_MIN, "I_Color_000_000_000_000"},
      {INT_MAX, 0, 0, "I_Color_255_000_000_000"},
      {0, 0, INT_MAX, "I_Color_000_000_255_000"},
      {INT_MAX, INT_MAX, INT_MIN, "I_Color_255_255_000_000"},
      {INT_MIN, INT_MAX, INT_MIN, "I_Color_000_255_000_000"},
      {INT_MIN, 32, 0, "I_Color_000_000_000_000"},  // still a tie of positions 1 and 4
      {INT_MIN, 96, 0, "I_Color_000_064_000_000"},  // still a tie of positions 4 and 5
  };
  // The table has no case names, so a failure prints the colour it was asked for.
  for (const Case& c : cases) EXPECT_EQ(NameOf(c.r, c.g, c.b), c.name) << c.r << "," << c.g << "," << c.b;
}

// BuildColorPalette is deliberately absent: the test counts on SetUp to leave the palette empty.
TEST_F(ColorPaletteTest, SearchOnEmptyPaletteFailsAndLeavesName) {
  VEKUnicodeString name("as it was");
  EXPECT_EQ(GetNearestPaletteIconName(0, 0, 0, name), E_FAIL);
  EXPECT_EQ(name.Str(), "as it was");
}

// A gap keeps its place: the size stays 54 and position 6 still holds (0, 128, 128), so later
// entries do not move up.
TEST_F(ColorPaletteTest, EntryThatCannotBeAllocatedLeavesItsPositionEmpty) {
  VEKModuleMemory::FailAllocation(5);  // position 5: (0, 128, 0)
  BuildColorPalette();
  ASSERT_EQ(ColorPalette.Size(), 54);
  EXPECT_EQ(ColorPalette[5], nullptr);
  EXPECT_NE(ColorPalette[6], nullptr);
  EXPECT_EQ(static_cast<const ColorIconEntry*>(ColorPalette[6])->b, 128);
  // With its own entry gone, the nearest is (0, 64, 0) at 64 * 64 = 4096, ahead of (0, 158, 115)
  // at 900 + 13225 = 14125.
  EXPECT_EQ(NameOf(0, 128, 0), "I_Color_000_064_000_000");
  ReleaseColorPalette();  // passes over the empty position
  EXPECT_EQ(ColorPalette.Size(), 0);
}

// The size is 3 here, not 0, so the search must notice that it met no entry and cannot go by the
// size alone.
TEST_F(ColorPaletteTest, PaletteWithoutAnyEntryFails) {
  for (int i = 1; i <= 3; ++i) ColorPalette.Append(nullptr);
  VEKUnicodeString name("as it was");
  EXPECT_EQ(GetNearestPaletteIconName(0, 0, 0, name), E_FAIL);
  EXPECT_EQ(name.Str(), "as it was");
}

}  // namespace
