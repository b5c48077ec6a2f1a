#include "VEKStrings.h"

#include <string>

#include "VEKObjectModel.h"

namespace {
// A text made or grown: a host call that raises when memory is short.
std::string Made(const char* text) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  return text ? text : "";
}
std::string Made(const std::string& text) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  return text;
}
}  // namespace

VEKUnicodeString::VEKUnicodeString(const char* text) : text_(Made(text)) {}

VEKUnicodeString::VEKUnicodeString(const VEKUnicodeString& other) : text_(Made(other.text_)) {}

VEKUnicodeString& VEKUnicodeString::operator=(const VEKUnicodeString& other) {
  if (this != &other) text_ = Made(other.text_);
  return *this;
}

VEKUnicodeString& VEKUnicodeString::operator=(const char* text) {
  text_ = Made(text);
  return *this;
}

VEKUnicodeString& VEKUnicodeString::Append(const VEKUnicodeString& tail) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  text_ += tail.text_;
  return *this;
}

VEKUnicodeString& VEKUnicodeString::Append(const char* tail) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (tail) text_ += tail;
  return *this;
}

void VEKUnicodeString::BuildFromNum(int value, const char*) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  text_ = std::to_string(value);
}

VEKUnicodeString VEKUnicodeString::SubString(int start, int count) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKUnicodeString part;
  if (start < 0 || count <= 0 || static_cast<std::size_t>(start) >= text_.size()) return part;
  part.text_ = text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  return part;
}

int VEKUnicodeString::Compare(const VEKUnicodeString& other) const { return text_ == other.text_ ? 1 : 0; }

int VEKUnicodeString::operator!=(const char* text) const { return text_ != (text ? text : "") ? 1 : 0; }

VEKString::VEKString(const char* text) : text_(Made(text)) {}
VEKString::VEKString(const std::string& text) : text_(Made(text)) {}

int VEKString::FindPosition(const VEKString& what, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > text_.size()) return -1;
  std::size_t at = text_.find(what.text_, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

VEKString VEKString::SubString(unsigned int start, unsigned int count) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (start >= text_.size()) return VEKString();
  return VEKString(text_.substr(start, count));
}
