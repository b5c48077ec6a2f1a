// One colour with an icon name: the element of the colour palette (name left
// empty) and of each window's icon-name cache (name of the nearest palette
// colour).
#pragma once

#include "VEKHostExport.h"
#include "VEKModuleMemory.h"
#include "VEKStrings.h"

struct ColorIconEntry {
  VEK_MODULE_HEAP

  // A palette entry: the name stays empty, it is formed from the channels.
  ColorIconEntry(int red, int green, int blue) : r(red), g(green), b(blue), iconName("") {}
  // A cache entry: the exact colour met and the name chosen for it.
  ColorIconEntry(int red, int green, int blue, const VEKUnicodeString& name)
      : r(red), g(green), b(blue), iconName(name) {}

  // "I_Color_RRR_GGG_BBB_000" of r, g, b into name. Always 0.
  HRESULT FormatColorIconName(VEKUnicodeString& name) const;

  int r;
  int g;
  int b;
  VEKUnicodeString iconName;
};
