/*
 * Wraps the system's library loader behind four small helpers, one set for Windows and one for
 * POSIX, and builds on them a handle that can be closed and opened again. Open records the path,
 * and Reload uses that path for the second open, so Open has to come first. A reload that fails at
 * either step leaves no handle behind, and its outcome says which step failed.
 */
#include "ModuleReloader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vek_sandbox {

namespace {

#if defined(_WIN32)
std::string LastError() { return "error " + std::to_string(GetLastError()); }

void* OpenFile(const std::string& path, std::string& error) {
  // Keeps the system from showing a dialog for a file it cannot open; the previous mode is put
  // back before returning.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  // Read before SetErrorMode is called again, so that no later call can replace the code.
  if (!library) error = LastError();
  SetErrorMode(previous);
  return reinterpret_cast<void*>(library);
}

bool CloseLibrary(void* handle, std::string& error) {
  if (FreeLibrary(static_cast<HMODULE>(handle))) return true;
  error = LastError();
  return false;
}

void* Symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
std::string LastError() {
  // dlerror gives null when no error is pending, and a std::string must not be built from null.
  const char* why = dlerror();
  return why ? why : "unknown reason";
}

void* OpenFile(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) error = LastError();
  return library;
}

bool CloseLibrary(void* handle, std::string& error) {
  if (dlclose(handle) == 0) return true;
  error = LastError();
  return false;
}

void* Symbol(void* handle, const char* name) { return dlsym(handle, name); }
#endif

}  // namespace

std::string ModuleReloader::FileHolding(const void* address) {
#if defined(_WIN32)
  HMODULE module = nullptr;
  // The lookup leaves the reference count alone; a count taken here would keep the module loaded
  // through a later Reload.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module) ||
      !module)
    return {};
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A length equal to the buffer's size means the path was cut, so the buffer doubles (260, 520,
    // ...) until the path fits.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
#else
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
#endif
}

ModuleReloader::~ModuleReloader() {
  std::string ignored;
  if (handle_) CloseLibrary(handle_, ignored);
}

bool ModuleReloader::Open(const std::string& path, std::string& error) {
  if (handle_) CloseLibrary(handle_, error);
  path_ = path;
  handle_ = OpenFile(path, error);
  return handle_ != nullptr;
}

void* ModuleReloader::Find(const char* name) const { return handle_ ? Symbol(handle_, name) : nullptr; }

ReloadOutcome ModuleReloader::Reload() {
  ReloadOutcome outcome;
  if (!handle_) {
    outcome.error = "the host holds no handle on it";
    return outcome;
  }
  outcome.closed = CloseLibrary(handle_, outcome.error);
  // Forgotten whether or not the close succeeded, so the destructor does not close it a second
  // time. After a failed close IsOpen() is false, and Find gives null.
  handle_ = nullptr;
  if (!outcome.closed) return outcome;
  handle_ = OpenFile(path_, outcome.error);
  outcome.opened = handle_ != nullptr;
  return outcome;
}

}  // namespace vek_sandbox
