// The host's side of unloading a module and loading it again: the handle the
// host holds on the module's file is closed (dlclose, FreeLibrary) and the
// file opened again (dlopen, LoadLibrary), without any flag or pin that would
// keep it loaded. Whether the image then stays, with its state, is the
// library's own business: a library that keeps nobody's hold but the host's
// is unloaded, its static destructors run, and the open loads it afresh.
// Nothing here knows the host, so Windows' own headers stay out of every unit
// that includes the host's.
#pragma once

#include <string>

namespace vek_sandbox {

struct ReloadOutcome {
  bool closed = false;  // the host's handle was closed
  bool opened = false;  // and the file opened again
  std::string error;    // the system's reason when closed or opened is false
};

class ModuleReloader {
public:
  ModuleReloader() = default;
  ModuleReloader(const ModuleReloader&) = delete;
  ModuleReloader& operator=(const ModuleReloader&) = delete;
  ~ModuleReloader();

  // The file of the loaded library that holds address (empty when none).
  static std::string FileHolding(const void* address);

  // The host's handle on the file at path (loading it if it is not loaded).
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }
  // An exported function or object of the library, by its exported name.
  void* Find(const char* name) const;

  // Closes the host's handle and opens the file again.
  ReloadOutcome Reload();

private:
  std::string path_;
  void* handle_ = nullptr;
};

}  // namespace vek_sandbox
