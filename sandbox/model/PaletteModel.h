// The nearest-reference-colour rule stated on its own, to check the module
// against: the 54 reference colours in their order, exact distances (no
// overflow for any int channel), the lowest position among equals, and the
// icon name of a reference colour.
#pragma once

#include <string>

namespace vek_model {

struct Rgb {
  int r, g, b;
};

inline constexpr int kReferenceColorCount = 54;
extern const Rgb kReferenceColors[kReferenceColorCount];

// 0-based position of the reference colour nearest to (r, g, b).
int NearestReference(int r, int g, int b);
// The squared distance from (r, g, b) to the reference colour at position.
unsigned long long SquaredDistance(int r, int g, int b, int position);
// "I_Color_RRR_GGG_BBB_000" of a reference colour.
std::string ReferenceIconName(int position);
std::string NearestIconName(int r, int g, int b);

// Out-of-range colours (a channel outside 0..255) are answered by a scan over
// all 54, in-range ones by a faster path in the module. Whether some colour
// with a channel out of range has the reference colour at position as its
// nearest: every position but 15 (128,128,128) and 44 (136,136,136), whose
// regions lie inside 0..255.
bool FullScanReachable(int position);
// Such a colour, one channel just out of range (-1 or 256) beside the
// reference colour's other channels, for a reachable position; (0,0,0) else.
Rgb EdgeWitness(int position);

}  // namespace vek_model
