// For the tests, benchmarks and fuzzers only (built into the internal
// library, not the module).
#pragma once

// Frees the table and its records, destroys the service and puts every
// global back as at load. Run it after the host's exit handlers, since a
// registered CacheCleanup is counted as gone.
void ResetLockCacheForTesting();
