/*
 * Opens a shared library through the platform's loader and resolves names against one handle; a
 * failed open leaves that handle null and the reason in error_.
 */
#include "PlainLibrary.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

PlainLibrary::PlainLibrary(const char* path) {
#if defined(_WIN32)
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path));
  if (!handle_) error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : "dlopen failed";
  }
#endif
}

void* PlainLibrary::Find(const char* name) const {
  if (!handle_) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

bool PlainLibrary::Close() {
  if (!handle_) return true;
  void* handle = handle_;
  // Cleared before the release, so a second Close, such as the destructor's, returns true without
  // releasing twice, even when the first one failed.
  handle_ = nullptr;
#if defined(_WIN32)
  return FreeLibrary(static_cast<HMODULE>(handle)) != 0;
#else
  return dlclose(handle) == 0;
#endif
}
