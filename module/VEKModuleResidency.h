// Keeping the module's image in the process once the host holds what points
// into it.
#pragma once

namespace VEKModuleResidency {

// Makes the module resident: a later unload by the host leaves its image
// mapped, and its static destructions run at process exit instead. Called once
// the module's registration is in the host's dictionary, which keeps the
// interface's metaclass, and through it the module's identifier, for the life
// of the process; the contract has no call that takes an entry back. True
// when the image is resident. Calls nothing of the host.
bool MakeResident() noexcept;

// Makes the module resident unless it already is: true once it is. A failed
// attempt (the loader or the heap refused) leaves the module as unloadable
// as a plain library, which the host must then not unload while it holds the
// dictionary entry; it is tried again on each call, so the module calls this
// at load and again at each registration of a window. Once resident, a call
// reads one flag.
bool EnsureResident() noexcept;

}  // namespace VEKModuleResidency
