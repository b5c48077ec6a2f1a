// A module whose marker does not give 1.
#include "FixtureExport.h"

extern "C" VEK_FIXTURE_EXPORT int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 0; }
