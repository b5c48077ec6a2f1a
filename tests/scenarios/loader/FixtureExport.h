// What a fixture library exports, as the module would export it.
#pragma once

#if defined(_WIN32)
#define VEK_FIXTURE_EXPORT __declspec(dllexport)
#else
#define VEK_FIXTURE_EXPORT __attribute__((visibility("default")))
#endif
