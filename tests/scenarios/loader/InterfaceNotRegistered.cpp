// A module that exports the interface identifier but registers nothing when
// it is loaded.
#include "FixtureExport.h"
#include "VEKObjectModel.h"

extern "C" VEK_FIXTURE_EXPORT int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 1; }

extern "C++" VEK_FIXTURE_EXPORT const IID IID_VEKIGraphContainerAccess = {
    0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};
