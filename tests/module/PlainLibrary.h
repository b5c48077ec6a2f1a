// A library opened and closed plainly, with nothing that keeps it loaded
// (no RTLD_NODELETE, no pin). Kept apart so that the system's headers stay
// out of the units that include the host's.
#pragma once

#include <string>

class PlainLibrary {
public:
  explicit PlainLibrary(const char* path);
  ~PlainLibrary() { Close(); }
  PlainLibrary(const PlainLibrary&) = delete;
  PlainLibrary& operator=(const PlainLibrary&) = delete;

  // The address of an exported function or object, or null.
  void* Find(const char* name) const;
  // Lets the library go; true when the system took it back.
  bool Close();
  const std::string& Error() const { return error_; }

private:
  void* handle_ = nullptr;
  std::string error_;
};
