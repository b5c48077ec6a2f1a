// A module with its marker but without the declared interface's identifier.
extern "C" __attribute__((visibility("default"))) int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 1; }
