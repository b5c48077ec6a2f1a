// A library that is no module: it lacks the marker.
extern "C" __attribute__((visibility("default"))) int vek_fixture_something() { return 1; }
