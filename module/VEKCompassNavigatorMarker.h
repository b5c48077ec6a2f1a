// The module marker, by which the host recognises the module.
#pragma once

#include "VEKCompassNavigatorExport.h"

// Gives 1.
extern "C" VEK_EXPORT int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator();
