// What the module exports. Everything else in it stays inside it: hidden
// visibility on ELF; on Windows only what is marked enters the DLL's export
// table, and a consumer imports it (data, such as the module's flag, can only
// be reached through the import).
#pragma once

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VEK_BUILDING_MODULE)
#define VEK_EXPORT __declspec(dllexport)
#else
#define VEK_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VEK_EXPORT __attribute__((visibility("default")))
#else
#define VEK_EXPORT
#endif
