// A library that is no module: it lacks the marker.
#include "FixtureExport.h"

extern "C" VEK_FIXTURE_EXPORT int vek_fixture_something() { return 1; }
