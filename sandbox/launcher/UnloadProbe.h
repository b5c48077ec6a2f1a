// `vek-sandbox --probe-unload --module PATH`: the unload of a host that
// unloads modules, played in a process of its own that holds nothing of the
// module (the launcher links only the host). A session's `reload` starts it
// (sandbox/driver/ProbeProcess.h), since the session's own process keeps the
// module loaded whatever the module does. The probe loads the module
// plainly, unloads it, asks the system whether its image is still mapped,
// then looks the declared interface up by name through the dictionary and
// reads what it finds: the identifier, and the metaclass's name. A module
// that did not stay makes the probe crash there, which its parent sees.
#pragma once

#include <string>

namespace vek_sandbox {

// Plays the probe on the module file at path and writes, on standard output,
// one line of what it saw, part by part as it goes, so that a crash leaves
// what was seen before it:
//   "the module stays loaded after an unload; " or "the module was unmapped
//   by an unload; ", then "VEKIGraphContainerAccess is found by name after it"
//   (or what the lookup found instead) and a line end;
//   "the probe could not load the module: REASON", "the probe could not
//   unload the module: REASON", "the module made no VEKIGraphContainerAccess
//   entry in the dictionary at its load".
// Ends the process (no exit handlers): status 0 when the module stayed and
// the lookup found its interface, 1 otherwise.
[[noreturn]] void RunUnloadProbe(const std::string& path);

}  // namespace vek_sandbox
