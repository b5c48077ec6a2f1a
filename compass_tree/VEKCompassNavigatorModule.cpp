// The module's load-time state, and its marker.
//
// The initialisers of one translation unit run in the order of definition;
// across units the order is unspecified. The three that the module runs at
// load are therefore defined here, in the order they need: the window
// registry, the colour palette, then the dictionary filler.
#include "ColorPalette.h"
#include "VEKCompassInTreeManager.h"
#include "VEKCompassNavigatorExport.h"
#include "VEKIGraphContainerAccess.h"

VEKRawCollPV g_WindowRegistry(0);
VEKRawCollPV ColorPalette(0);

namespace {
VEKFillDictionary g_GraphContainerAccessFiller(IID_VEKIGraphContainerAccess, CLSID_VEKMetaClass,
                                               VEKIGraphContainerAccess::MetaObject(), nullptr);
}

extern "C" VEK_EXPORT int MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator() { return 1; }
