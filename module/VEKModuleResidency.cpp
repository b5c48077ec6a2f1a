#include "VEKModuleResidency.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {
// An address inside the module's own image.
const char g_cInsideTheModule = 0;
// Set once MakeResident succeeded.
bool g_bResident = false;
}  // namespace

bool VEKModuleResidency::EnsureResident() noexcept {
  if (!g_bResident) g_bResident = MakeResident();
  return g_bResident;
}

bool VEKModuleResidency::MakeResident() noexcept {
#if defined(_WIN32)
  // Pinned: the module stays loaded until the process ends, whatever
  // FreeLibrary calls follow. Takes no loader lock beyond the one held.
  HMODULE self = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&g_cInsideTheModule), &self) != 0;
#else
  // The module's file as the loader knows it, opened again without loading
  // anything: RTLD_NODELETE marks the loaded image as never to be unmapped.
  // The handle's reference is never given back.
  Dl_info info{};
  if (!dladdr(&g_cInsideTheModule, &info) || !info.dli_fname) return false;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
}
