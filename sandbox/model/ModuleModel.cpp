/*
 * Gives fixed words for a reload of the module and for a lookup by name, without reading or
 * changing any state.
 */
#include "ModuleModel.h"

namespace vek_model {

std::string ReloadOutcome() {
  return "the host closes the module and opens it again: no load step ran again; in a fresh process: the module stays "
         "loaded after an unload; VEKIGraphContainerAccess is found by name after it";
}

std::string LookupAnswer(const std::string& name) {
  // The whole name is compared, case included, so a partial match gets the no-entry words.
  if (name != "VEKIGraphContainerAccess") return name + " is not in the dictionary";
  return "VEKIGraphContainerAccess: {03C7AB86-4FEA-4C94-B886-BC95E5A1E4D2}, the module's IID_VEKIGraphContainerAccess; "
         "metaclass VEKIGraphContainerAccess of VEKCompassNavigator";
}

}  // namespace vek_model
