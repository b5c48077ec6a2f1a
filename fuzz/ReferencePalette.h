// An independent statement of the nearest-palette-colour rule, to check the
// module against: the 54 reference colours, exact distances (no overflow for
// any int channel), the lowest position among equals, and the icon name.
#pragma once

#include <cstdio>
#include <string>

namespace ReferencePalette {

struct Rgb {
  int r, g, b;
};

inline constexpr Rgb kColors[54] = {
    {0, 0, 0},       {0, 0, 128},     {0, 0, 255},     {0, 64, 0},      {0, 128, 0},     {0, 128, 128},
    {0, 191, 255},   {0, 255, 0},     {0, 255, 255},   {64, 224, 208},  {127, 255, 0},   {128, 0, 0},
    {128, 0, 128},   {128, 128, 0},   {128, 128, 128}, {138, 43, 226},  {153, 50, 204},  {165, 42, 42},
    {192, 192, 192}, {210, 105, 30},  {221, 160, 221}, {230, 230, 250}, {240, 255, 255}, {245, 222, 179},
    {250, 128, 114}, {255, 0, 0},     {255, 0, 255},   {255, 165, 0},   {255, 192, 203}, {255, 215, 0},
    {255, 228, 196}, {255, 140, 0},   {255, 248, 220}, {255, 250, 250}, {255, 255, 0},   {255, 255, 240},
    {255, 255, 255}, {51, 255, 102},  {220, 220, 10},  {1, 195, 255},   {204, 51, 255},  {21, 21, 102},
    {180, 24, 120},  {136, 136, 136}, {0, 114, 178},   {0, 158, 115},   {86, 180, 233},  {204, 121, 167},
    {204, 204, 204}, {213, 94, 0},    {230, 159, 0},   {240, 228, 66},  {60, 60, 248},   {198, 29, 29}};

inline __int128 Distance(int r, int g, int b, const Rgb& c) {
  auto sq = [](__int128 d) { return d * d; };
  return sq(static_cast<__int128>(r) - c.r) + sq(static_cast<__int128>(g) - c.g) + sq(static_cast<__int128>(b) - c.b);
}

// 0-based index of the nearest colour, the lowest among equal distances.
inline int Nearest(int r, int g, int b) {
  int best = 0;
  for (int i = 1; i < 54; ++i)
    if (Distance(r, g, b, kColors[i]) < Distance(r, g, b, kColors[best])) best = i;
  return best;
}

inline std::string IconName(int r, int g, int b) {
  const Rgb& c = kColors[Nearest(r, g, b)];
  char name[32];
  std::snprintf(name, sizeof name, "I_Color_%03d_%03d_%03d_000", c.r, c.g, c.b);
  return name;
}

}  // namespace ReferencePalette
