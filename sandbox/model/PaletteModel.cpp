/*
 * Finds the reference colour nearest to a given colour by scanning the squared distances to all
 * 54, and forms an icon name from it. NearestReference also records how its answer came about, so
 * calling it, directly or through NearestIconName, changes the coverage counts; SquaredDistance
 * and the other lookups leave them alone. Positions are 0-based and the array lookups do not check
 * them, so callers must keep them below kReferenceColorCount.
 */
#include "PaletteModel.h"

#include <cstdio>

#include "ModelCoverage.h"

namespace vek_model {

// The order is part of the result: a tie goes to the lower index, and the index picks the coverage
// slot of a full scan. kEdgeWitnesses and kInsideOnly follow the same order.
const Rgb kReferenceColors[kReferenceColorCount] = {
    {0, 0, 0},       {0, 0, 128},     {0, 0, 255},     {0, 64, 0},      {0, 128, 0},     {0, 128, 128},
    {0, 191, 255},   {0, 255, 0},     {0, 255, 255},   {64, 224, 208},  {127, 255, 0},   {128, 0, 0},
    {128, 0, 128},   {128, 128, 0},   {128, 128, 128}, {138, 43, 226},  {153, 50, 204},  {165, 42, 42},
    {192, 192, 192}, {210, 105, 30},  {221, 160, 221}, {230, 230, 250}, {240, 255, 255}, {245, 222, 179},
    {250, 128, 114}, {255, 0, 0},     {255, 0, 255},   {255, 165, 0},   {255, 192, 203}, {255, 215, 0},
    {255, 228, 196}, {255, 140, 0},   {255, 248, 220}, {255, 250, 250}, {255, 255, 0},   {255, 255, 240},
    {255, 255, 255}, {51, 255, 102},  {220, 220, 10},  {1, 195, 255},   {204, 51, 255},  {21, 21, 102},
    {180, 24, 120},  {136, 136, 136}, {0, 114, 178},   {0, 158, 115},   {86, 180, 233},  {204, 121, 167},
    {204, 204, 204}, {213, 94, 0},    {230, 159, 0},   {240, 228, 66},  {60, 60, 248},   {198, 29, 29}};

namespace {
// The out-of-range colour nearest to each reference colour among those it is
// the nearest reference colour of (every colour of -64..320 with a channel
// out of range searched); (0,0,0) where there is none.
constexpr Rgb kEdgeWitnesses[kReferenceColorCount] = {
    {-1, 0, 0},      {-1, 0, 128},   {-1, 0, 255},    {-1, 64, 0},     {-1, 128, 0},    {-1, 128, 128},
    {-1, 191, 255},  {-1, 255, 0},   {-1, 255, 255},  {64, 256, 208},  {127, 255, -1},  {128, -1, 0},
    {128, -1, 128},  {128, 128, -1}, {0, 0, 0},       {138, 43, 256},  {153, -1, 204},  {165, -1, 42},
    {169, 256, 169}, {256, 105, 30}, {221, 160, 256}, {230, 230, 256}, {240, 255, 256}, {256, 222, 179},
    {256, 128, 114}, {255, -1, 0},   {255, -1, 255},  {255, 165, -1},  {256, 192, 203}, {255, 215, -1},
    {256, 228, 196}, {255, 140, -1}, {256, 248, 220}, {256, 250, 250}, {255, 255, -1},  {255, 256, 240},
    {255, 255, 256}, {51, 256, 102}, {220, 220, -1},  {1, 195, 256},   {204, 51, 256},  {-1, 21, 102},
    {180, -1, 120},  {0, 0, 0},      {-1, 114, 178},  {-1, 158, 115},  {86, 180, 256},  {256, 121, 167},
    {204, 256, 204}, {213, 94, -1},  {230, 159, -1},  {256, 228, 66},  {60, 60, 256},   {198, -1, 29}};
constexpr int kInsideOnly[] = {14, 43};  // 0-based: positions 15 and 44

// A difference from a channel in 0..255 is at most 2^31 + 255 in size, so
// each square is below 2^62.01 and the sum of three below 2^64: unsigned
// 64-bit arithmetic is exact for any int channel.
unsigned long long Distance(int r, int g, int b, const Rgb& c) {
  // Unsigned because three squares can add up to nearly 3 * 2^62, more than a signed 64-bit
  // integer holds.
  auto sq = [](long long d) {
    auto m = static_cast<unsigned long long>(d < 0 ? -d : d);
    return m * m;
  };
  // Widened before the subtraction, since the smallest int less 255 would overflow an int.
  return sq(static_cast<long long>(r) - c.r) + sq(static_cast<long long>(g) - c.g) +
         sq(static_cast<long long>(b) - c.b);
}
}  // namespace

int NearestReference(int r, int g, int b) {
  int best = 0;
  unsigned long long bestDistance = Distance(r, g, b, kReferenceColors[0]);
  bool tie = false;
  for (int i = 1; i < kReferenceColorCount; ++i) {
    unsigned long long d = Distance(r, g, b, kReferenceColors[i]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
      // A nearer colour voids an earlier tie: (0,0,64) is 4096 from both index 0 and index 1, but
      // index 41 at 2326 then wins alone, which counts as PaletteInRange.
      tie = false;
    } else if (d == bestDistance) {
      tie = true;
    }
  }
  auto inRange = [](int v) { return v >= 0 && v <= 255; };
  // Tested first, and adds two counts, the general one and the answer's own; a tie is not recorded
  // here. (-1,0,0) answers 0 and adds to slots 39 and 41.
  if (!inRange(r) || !inRange(g) || !inRange(b)) {
    Reached(Reach::PaletteOutOfRange);
    Reached(FullScanAnswer(best));
  } else if (bestDistance == 0)
    Reached(Reach::PaletteExact);
  else
    Reached(tie ? Reach::PaletteTie : Reach::PaletteInRange);
  return best;
}

unsigned long long SquaredDistance(int r, int g, int b, int position) {
  return Distance(r, g, b, kReferenceColors[position]);
}

std::string ReferenceIconName(int position) {
  const Rgb& c = kReferenceColors[position];
  char name[32];
  // The 23 characters and the terminator fit in 32; index 37 gives I_Color_051_255_102_000.
  std::snprintf(name, sizeof name, "I_Color_%03d_%03d_%03d_000", c.r, c.g, c.b);
  return name;
}

std::string NearestIconName(int r, int g, int b) { return ReferenceIconName(NearestReference(r, g, b)); }

bool FullScanReachable(int position) {
  for (int inside : kInsideOnly)
    if (position == inside) return false;
  return true;
}

// The (0,0,0) held for indexes 14 and 43 is itself in range and so is no witness;
// FullScanReachable tells these two apart.
Rgb EdgeWitness(int position) { return kEdgeWitnesses[position]; }

}  // namespace vek_model
