// What a host that unloads the module and looks its interface up by name
// must see. The module makes itself resident at its load, so an unload
// leaves it mapped with its state (in the session's process and in the
// unload probe's fresh one alike) and the load that follows runs no load
// step again: a reload changes nothing that the other models hold
// (registrations, colourings, the flag, the cache, its service, the exit
// handler). Its one dictionary entry is the declared interface's.
#pragma once

#include <string>

namespace vek_model {

// The words of a reload: the host's handle closed and opened, no load step
// run again; and in a fresh process, where nothing else holds the module, a
// real unload leaves it loaded and the interface is still found by name.
std::string ReloadOutcome();
// What the dictionary gives for an interface's name: the module's
// identifier, metaclass and framework name for "VEKIGraphContainerAccess";
// no entry for any other name (the host enters none of its own).
std::string LookupAnswer(const std::string& name);

}  // namespace vek_model
