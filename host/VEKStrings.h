// Host strings: VEKUnicodeString (UTF-8 text) and VEKString (narrow text).
// Character positions are 0-based. Everything that makes or grows a text is
// a host call that can raise std::bad_alloc.
#pragma once

#include <string>

#include "VEKHostExport.h"

class VEK_HOST_API VEKUnicodeString {
public:
  VEKUnicodeString() = default;
  VEKUnicodeString(const char* text);  // null gives the empty text
  VEKUnicodeString(const VEKUnicodeString& other);
  VEKUnicodeString(VEKUnicodeString&&) noexcept = default;
  ~VEKUnicodeString() = default;
  VEKUnicodeString& operator=(const VEKUnicodeString& other);
  VEKUnicodeString& operator=(VEKUnicodeString&&) noexcept = default;
  VEKUnicodeString& operator=(const char* text);

  VEKUnicodeString& Append(const VEKUnicodeString& tail);
  VEKUnicodeString& Append(const char* tail);

  // Replaces the text with the decimal form of value. Only the integer
  // conversion "%d" is understood; any other format gives the same "%d" text,
  // so a caller-supplied format never reaches a printf-style formatter.
  void BuildFromNum(int value, const char* format = "%d");

  // Up to count characters from start; a start beyond the end gives "",
  // a count beyond the end stops at the end.
  VEKUnicodeString SubString(int start, int count) const;

  int Compare(const VEKUnicodeString& other) const;  // nonzero when equal
  int operator!=(const char* text) const;            // nonzero when different
  int operator==(const VEKUnicodeString& other) const { return Compare(other); }
  operator const char*() const { return text_.c_str(); }
  const char* ConvertToChar() const { return text_.c_str(); }
  int GetLengthInChar() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  const std::string& Str() const { return text_; }

private:
  std::string text_;
};

class VEK_HOST_API VEKString {
public:
  VEKString() = default;
  VEKString(const char* text);  // null gives the empty text
  VEKString(const std::string& text);

  int operator==(const VEKString& other) const { return text_ == other.text_ ? 1 : 0; }
  int operator==(const char* other) const { return *this == VEKString(other); }

  // 0-based position of the first occurrence of what at or after start;
  // -1 when there is none or when start lies outside the text.
  int FindPosition(const VEKString& what, int start = 0) const;

  // Up to count characters from start, clamped to the text: a start beyond the
  // end gives "", a count beyond the end stops at the end.
  VEKString SubString(unsigned int start, unsigned int count) const;

  operator const char*() const { return text_.c_str(); }
  int GetLengthInChar() const { return static_cast<int>(text_.size()); }
  const std::string& Str() const { return text_; }

private:
  std::string text_;
};
