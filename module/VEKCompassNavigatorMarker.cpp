// The module marker, by which the host recognises the module.
#include "VEKCompassNavigatorExport.h"

extern "C" VEK_EXPORT int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 1; }
