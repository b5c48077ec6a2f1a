#include "ColorPalette.h"

#include <cstdint>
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

// Position of the entry nearest to (r, g, b), the lowest among equals; -1
// when the palette holds no entry.
int NearestPosition(int r, int g, int b) {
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
  for (const ReferenceColor& c : kReferenceColors) {
    VEKModuleMemory::Owner<ColorIconEntry> entry(new ColorIconEntry(c.r, c.g, c.b));
    built.entries.Append(entry.get());
    entry.release();
  }
  DestroyEntries(ColorPalette);
  std::swap(ColorPalette, built.entries);
}

void ReleaseColorPalette() { DestroyEntries(ColorPalette); }

HRESULT GetNearestPaletteIconName(int r, int g, int b, VEKUnicodeString& name) {
  if (ColorPalette.Size() < 1) return E_FAIL;
  int position = NearestPosition(r, g, b);
  if (position == -1) return E_FAIL;
  return static_cast<const ColorIconEntry*>(ColorPalette[position])->FormatColorIconName(name);
}
