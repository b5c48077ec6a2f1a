/*
 * Defines the exported marker with the C linkage its header declares.
 */
#include "VEKCompassNavigatorMarker.h"

int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 1; }
