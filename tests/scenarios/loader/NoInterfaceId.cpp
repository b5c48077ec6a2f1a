// A module with its marker but without the declared interface's identifier.
#include "FixtureExport.h"

extern "C" VEK_FIXTURE_EXPORT int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 1; }
