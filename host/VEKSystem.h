// Process services of the host: environment lookup and exit handlers.
#pragma once

#include "VEKHostExport.h"

// The variable's value, or null when it is not set.
VEK_HOST_API const char* VEKGetEnv(const char* name);

// Registers handler to run when the host exits; it is called with argument.
// Handlers run once, the last registered first.
VEK_HOST_API int VEKCallOnExit(int (*handler)(int), int argument);
