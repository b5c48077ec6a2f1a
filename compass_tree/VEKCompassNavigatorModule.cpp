// The module's load-time state.
//
// The initialisers of one translation unit run in the order of definition;
// across units the order is unspecified. The three that the module runs at
// load are therefore defined here, in the order they need: the window
// registry, the colour palette, then the dictionary filler; after them the
// module makes itself resident, since the host's dictionary now holds a
// metaclass that points at the module's identifier.
#include "CompassTreeState.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKModuleResidency.h"

VEKRawCollPV g_WindowRegistry(0);
VEKRawCollPV ColorPalette(0);

namespace {
VEKFillDictionary g_GraphContainerAccessFiller(IID_VEKIGraphContainerAccess, CLSID_VEKMetaClass,
                                               VEKIGraphContainerAccess::MetaObject(), nullptr);
// Not a host call: the host sees no fourth step. When the image cannot be
// made resident here, each registration of a window tries again (see
// VEKModuleResidency::EnsureResident).
[[maybe_unused]] const bool g_bModuleResidentAtLoad = VEKModuleResidency::EnsureResident();
}  // namespace
