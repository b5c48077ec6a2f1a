// For the unit tests only (built into the internal library, not the module).
#pragma once

namespace VEKCompassTreeTesting {

// Puts the colouring's module-wide state back as it is at load: no records,
// no manager, empty palette, counts and flag 0, no armed allocation failure.
// The interface's metaclass and dictionary entry stay, as in a process.
void ResetModuleState();

}  // namespace VEKCompassTreeTesting
