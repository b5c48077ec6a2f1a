// The 54 reference colours of the compass colouring and the search for the
// one nearest to a colour.
#pragma once

#include "CompassTreeState.h"
#include "VEKCollections.h"
#include "VEKStrings.h"

// Appends the 54 reference colours; the caller calls it on an empty palette.
void BuildColorPalette();

// Destroys every entry and empties the palette; the next colouring rebuilds it.
void ReleaseColorPalette();

// The position of the palette colour nearest to (r, g, b), the lowest of
// equally near ones; -1 when the palette holds no entry. In range it looks
// at the few colours a coarse grid leaves (at most 16 of the 54).
int NearestPalettePosition(int r, int g, int b);

// The icon name of the palette colour nearest to (r, g, b) into name: 0, or
// E_FAIL (name untouched) when the palette holds no entry.
HRESULT GetNearestPaletteIconName(int r, int g, int b, VEKUnicodeString& name);
