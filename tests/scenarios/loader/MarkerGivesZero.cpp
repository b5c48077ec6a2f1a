// A module whose marker does not give 1.
extern "C" __attribute__((visibility("default"))) int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 0; }
