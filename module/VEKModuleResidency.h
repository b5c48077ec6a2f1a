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

}  // namespace VEKModuleResidency
