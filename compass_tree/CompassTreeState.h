// The compass colouring's module-wide state: plain globals, zero or empty
// when the module is loaded, hidden from the host except the exported flag.
#pragma once

#include "VEKAuthoringCompassTreeUpdateAdapter.h"  // g_bIsOneQuadrantActivated, exported
#include "VEKCollections.h"

class VEKCompassInTreeManager;

// The manager instance, or null.
extern VEKCompassInTreeManager* g_pCompassInTreeManager;
// RegisterWindow calls minus UnregisterWindow calls; may fall below zero.
extern int g_iRegisteredWindowCount;
// WindowColoringRecord* in order of registration, 1-based. Owns its records.
extern VEKRawCollPV g_WindowRegistry;
// Colourings set minus colourings taken off, over all windows.
extern int g_iActivationCount;

// ColorIconEntry* by position (1-based): empty, or the 54 reference colours in
// their fixed order (ties of the search go to the lower position). A position
// whose entry could not be allocated holds null. Owns its entries.
extern VEKRawCollPV ColorPalette;
