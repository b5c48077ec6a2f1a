#include "ColorPalette.h"

#include <cassert>
#include <cstdint>
#include <limits>
#include <utility>

#include "ColorIconEntry.h"

namespace {

struct ReferenceColor {
  int r, g, b;
};

// The order is part of the behaviour: equal distances go to the lower position.
constexpr ReferenceColor kReferenceColors[54] = {
    {0, 0, 0},       {0, 0, 128},     {0, 0, 255},     {0, 64, 0},      {0, 128, 0},     {0, 128, 128},
    {0, 191, 255},   {0, 255, 0},     {0, 255, 255},   {64, 224, 208},  {127, 255, 0},   {128, 0, 0},
    {128, 0, 128},   {128, 128, 0},   {128, 128, 128}, {138, 43, 226},  {153, 50, 204},  {165, 42, 42},
    {192, 192, 192}, {210, 105, 30},  {221, 160, 221}, {230, 230, 250}, {240, 255, 255}, {245, 222, 179},
    {250, 128, 114}, {255, 0, 0},     {255, 0, 255},   {255, 165, 0},   {255, 192, 203}, {255, 215, 0},
    {255, 228, 196}, {255, 140, 0},   {255, 248, 220}, {255, 250, 250}, {255, 255, 0},   {255, 255, 240},
    {255, 255, 255}, {51, 255, 102},  {220, 220, 10},  {1, 195, 255},   {204, 51, 255},  {21, 21, 102},
    {180, 24, 120},  {136, 136, 136}, {0, 114, 178},   {0, 158, 115},   {86, 180, 233},  {204, 121, 167},
    {204, 204, 204}, {213, 94, 0},    {230, 159, 0},   {240, 228, 66},  {60, 60, 248},   {198, 29, 29}};

// Exact squared distance of any int colour to a reference colour. A reference
// channel lies in 0..255, so a difference is at most 2^31 + 255 in size, its
// square below 2^62.1 and the sum of three below 2^64: nothing can overflow.
std::uint64_t SquaredDifference(int channel, int reference) {
  std::int64_t d = static_cast<std::int64_t>(channel) - reference;
  std::uint64_t m = static_cast<std::uint64_t>(d < 0 ? -d : d);
  return m * m;
}

std::uint64_t Distance(int r, int g, int b, const ColorIconEntry& entry) {
  return SquaredDifference(r, entry.r) + SquaredDifference(g, entry.g) + SquaredDifference(b, entry.b);
}

// The candidates of a coarse grid over the in-range colours: 8 x 8 x 8 cells
// of 32 x 32 x 32 colours, and for each cell the positions (ascending) of the
// reference colours that can be nearest to some colour of the cell. A colour
// is listed when its least distance to the cell is at most the smallest, over
// all reference colours, of the greatest distance to the cell: whatever is
// nearest to a colour of the cell lies no farther than that bound, so every
// colour at the least distance, ties included, is in the list, and a scan of
// the list in position order chooses what a scan of all 54 would.
constexpr int kCellBits = 5;
constexpr int kCellWidth = 1 << kCellBits;
constexpr int kCells = 512;

constexpr int CellOf(int r, int g, int b) { return (r >> kCellBits) << 6 | (g >> kCellBits) << 3 | b >> kCellBits; }

// The distances to a cell add up channel by channel: for each channel, each
// of the 8 ranges of 32 values and each reference colour, the least and the
// greatest squared difference between the colour's channel and the range.
struct ChannelDistances {
  int least[3][8][54];
  int greatest[3][8][54];
};

constexpr ChannelDistances MakeChannelDistances() {
  ChannelDistances t{};
  for (int i = 0; i < 54; ++i) {
    const int channels[3] = {kReferenceColors[i].r, kReferenceColors[i].g, kReferenceColors[i].b};
    for (int k = 0; k < 3; ++k)
      for (int range = 0; range < 8; ++range) {
        const int low = range * kCellWidth;
        const int high = low + kCellWidth - 1;
        const int v = channels[k];
        const int near = v < low ? low - v : (v > high ? v - high : 0);
        const int far = v - low > high - v ? v - low : high - v;
        t.least[k][range][i] = near * near;
        t.greatest[k][range][i] = far * far;
      }
  }
  return t;
}

constexpr ChannelDistances kChannelDistances = MakeChannelDistances();

constexpr int CellDistance(const int (&table)[3][8][54], int cell, int i) {
  return table[0][cell >> 6][i] + table[1][(cell >> 3) & 7][i] + table[2][cell & 7][i];
}

// Nothing nearest to a colour of the cell lies farther from the cell than this.
constexpr int CellBound(int cell) {
  int bound = CellDistance(kChannelDistances.greatest, cell, 0);
  for (int i = 1; i < 54; ++i) {
    const int far = CellDistance(kChannelDistances.greatest, cell, i);
    if (far < bound) bound = far;
  }
  return bound;
}

constexpr bool IsCandidate(int cell, int bound, int index) {
  return CellDistance(kChannelDistances.least, cell, index) <= bound;
}

struct GridSize {
  int total = 0;    // candidates over all cells
  int largest = 0;  // the longest list
};

constexpr GridSize CountCandidates() {
  GridSize size;
  for (int cell = 0; cell < kCells; ++cell) {
    const int bound = CellBound(cell);
    int n = 0;
    for (int i = 0; i < 54; ++i) n += IsCandidate(cell, bound, i) ? 1 : 0;
    size.total += n;
    if (n > size.largest) size.largest = n;
  }
  return size;
}

constexpr GridSize kGridSize = CountCandidates();
static_assert(kGridSize.largest < 54, "no cell needs every reference colour");

// A candidate: its 1-based palette position and its channels, read together.
struct Candidate {
  std::uint8_t position;
  std::uint8_t r, g, b;
};

struct CandidateLists {
  std::uint16_t first[kCells + 1];       // cell c's list: candidate[first[c]] up to candidate[first[c + 1]]
  Candidate candidate[kGridSize.total];  // ascending positions within a cell
};

constexpr CandidateLists MakeCandidateLists() {
  CandidateLists lists{};
  int at = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    lists.first[cell] = static_cast<std::uint16_t>(at);
    const int bound = CellBound(cell);
    for (int i = 0; i < 54; ++i)
      if (IsCandidate(cell, bound, i))
        lists.candidate[at++] = Candidate{
            static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(kReferenceColors[i].r),
            static_cast<std::uint8_t>(kReferenceColors[i].g), static_cast<std::uint8_t>(kReferenceColors[i].b)};
  }
  lists.first[kCells] = static_cast<std::uint16_t>(at);
  return lists;
}

constexpr CandidateLists kCandidates = MakeCandidateLists();

// True while ColorPalette holds exactly the 54 reference colours as
// BuildColorPalette appended them to an empty list, none missing. Only
// BuildColorPalette and ReleaseColorPalette change the palette in the module;
// the grid's search, which relies on the flag, checks in debug builds that
// nothing else did (HoldsReferenceColor, for
// the colour it chooses).
bool g_bPaletteIsReference = false;

// The palette's entry at position holds the reference colour of that
// position.
[[maybe_unused]] bool HoldsReferenceColor(int position) {
  const auto* entry = static_cast<const ColorIconEntry*>(ColorPalette[position]);
  const ReferenceColor& c = kReferenceColors[position - 1];
  return entry && entry->r == c.r && entry->g == c.g && entry->b == c.b;
}

// The search's rule over every position: the first entry seeds the minimum,
// a later one replaces it only when strictly nearer, an exact match ends the
// scan. -1 when the palette holds no entry.
int ScanAllPositions(int r, int g, int b) {
  const int size = ColorPalette.Size();
  int chosen = -1;
  std::uint64_t best = 0;
  for (int i = 1; i <= size; ++i) {
    const auto* entry = static_cast<const ColorIconEntry*>(ColorPalette[i]);
    if (!entry) continue;
    std::uint64_t d = Distance(r, g, b, *entry);
    if (d == 0) return i;
    if (chosen == -1 || d < best) {
      chosen = i;
      best = d;
    }
  }
  return chosen;
}

// The same rule over the candidates of the colour's cell. It runs only while
// the palette holds the reference colours unchanged, so their values are read
// from the lists made from the table the entries were made from. In range no
// squared distance exceeds 3 * 255^2, so int arithmetic is exact, and a first
// minimum above every distance makes the first candidate the seed.
int ScanCandidates(int r, int g, int b) {
  const int cell = CellOf(r, g, b);
  const Candidate* at = kCandidates.candidate + kCandidates.first[cell];
  const Candidate* const end = kCandidates.candidate + kCandidates.first[cell + 1];
  int chosen = -1;
  int best = std::numeric_limits<int>::max();
  for (; at != end; ++at) {
    const int dr = r - at->r;
    const int dg = g - at->g;
    const int db = b - at->b;
    const int d = dr * dr + dg * dg + db * db;
    if (d == 0) return at->position;
    if (d < best) {
      chosen = at->position;
      best = d;
    }
  }
  return chosen;
}

bool InRange(int channel) { return static_cast<unsigned int>(channel) <= 255u; }

}  // namespace

namespace {
void DestroyEntries(VEKRawCollPV& entries) {
  for (int i = 1; i <= entries.Size(); ++i) delete static_cast<ColorIconEntry*>(entries[i]);
  entries.RemoveAll(VEKCollec::ReleaseAllocation);
}

// The entries made so far, destroyed unless the palette took them: a host
// call that raises while the palette is built leaves the palette empty.
struct PaletteUnderConstruction {
  VEKRawCollPV entries;
  ~PaletteUnderConstruction() { DestroyEntries(entries); }
};
}  // namespace

void BuildColorPalette() {
  PaletteUnderConstruction built;
  bool complete = true;
  for (const ReferenceColor& c : kReferenceColors) {
    VEKModuleMemory::Owner<ColorIconEntry> entry(new ColorIconEntry(c.r, c.g, c.b));
    complete = complete && entry;
    built.entries.Append(entry.get());
    entry.release();
  }
  DestroyEntries(ColorPalette);
  std::swap(ColorPalette, built.entries);
  g_bPaletteIsReference = complete;
}

void ReleaseColorPalette() {
  g_bPaletteIsReference = false;
  DestroyEntries(ColorPalette);
}

// The grid answers only for the palette it was made from, and only in range;
// anything else is scanned in full.
int NearestPalettePosition(int r, int g, int b) {
  if (g_bPaletteIsReference && ColorPalette.Size() == 54 && InRange(r) && InRange(g) && InRange(b)) {
    const int position = ScanCandidates(r, g, b);
    assert(HoldsReferenceColor(position) && "the palette was changed past BuildColorPalette and ReleaseColorPalette");
    return position;
  }
  return ScanAllPositions(r, g, b);
}

HRESULT GetNearestPaletteIconName(int r, int g, int b, VEKUnicodeString& name) {
  if (ColorPalette.Size() < 1) return E_FAIL;
  int position = NearestPalettePosition(r, g, b);
  if (position == -1) return E_FAIL;
  return static_cast<const ColorIconEntry*>(ColorPalette[position])->FormatColorIconName(name);
}
