// The compass colouring's module-wide state: plain globals, zero or empty
// when the module is loaded, hidden from the host except the exported flag.
#pragma once

#include "VEKCollections.h"
#include "VEKCompassNavigatorExport.h"

class VEKCompassInTreeManager;

// 1 while a quadrant colouring is applied (see the colouring's writers).
// Exported: the host reads it through the adapter's header, which declares it
// again for the module's users; defined with the adapter.
extern "C++" VEK_EXPORT unsigned char g_bIsOneQuadrantActivated;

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
