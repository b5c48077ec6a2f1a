/*
 * Implements the two host string classes over std::string. Members that build or grow a text open
 * a VEKHostCall first, so tests can count them and make them raise; comparisons and FindPosition
 * open none here. Null and out-of-range arguments are turned into empty texts or -1 before
 * std::string sees them, since it would throw or misbehave on them.
 */
#include "VEKStrings.h"

#include <string>

#include "VEKHostInternal.h"
#include "VEKObjectModel.h"

// Every text is made or changed in place, reusing the storage it has: the
// host call is opened (and may raise) before anything changes.

VEKUnicodeString::VEKUnicodeString(const char* text) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (text) text_.assign(text);
}

VEKUnicodeString::VEKUnicodeString(const VEKUnicodeString& other) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  text_.assign(other.text_);
}

VEKUnicodeString& VEKUnicodeString::operator=(const VEKUnicodeString& other) {
  // Self-assignment returns before the host call is opened, so it is neither counted nor able to
  // raise.
  if (this == &other) return *this;
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  text_.assign(other.text_);
  return *this;
}

VEKUnicodeString& VEKUnicodeString::operator=(const char* text) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // Null and "" both empty the text; unlike the constructor, which may skip a null, this has an
  // old text to remove.
  if (!text || !*text)
    text_.clear();
  else
    text_.assign(text);
  return *this;
}

VEKUnicodeString& VEKUnicodeString::Append(const VEKUnicodeString& tail) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  text_.append(tail.text_);
  return *this;
}

VEKUnicodeString& VEKUnicodeString::Append(const char* tail) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (tail) text_.append(tail);
  return *this;
}

// Writes the digits from the right end of a local buffer, then assigns them in one go. For -1234
// the magnitude is 1234: the loop stores "34" and leaves 12, the table gives "12", and the sign
// goes in front.
void VEKUnicodeString::BuildFromNum(int value, const char*) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // Two digits at a time, from a table of the hundred pairs.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Ten digits and a sign make 11 characters for a 32-bit int; no terminator is needed because
  // assign is given the length.
  char digits[12];
  char* const end = digits + sizeof digits;
  char* at = end;
  // The magnitude as unsigned, so that the most negative int has one too.
  unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  while (magnitude >= 100) {
    const unsigned int pair = magnitude % 100 * 2;
    magnitude /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  // What is left is 0 to 99. A single digit must not take the table's leading zero, and the value
  // 0 still gives "0".
  if (magnitude >= 10) {
    *--at = kPairs[magnitude * 2 + 1];
    *--at = kPairs[magnitude * 2];
  } else {
    *--at = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--at = '-';
  text_.assign(at, static_cast<std::size_t>(end - at));
}

VEKUnicodeString VEKUnicodeString::SubString(int start, int count) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKUnicodeString part;
  // Checked while the arguments are still signed: cast to size_t, a negative start or count would
  // become huge. With "abcdef", start 4 and count 10 give "ef", and start 6 gives "".
  if (start < 0 || count <= 0 || static_cast<std::size_t>(start) >= text_.size()) return part;
  part.text_.assign(text_, static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  return part;
}

// Yields 1 for equal texts and 0 otherwise, the reverse of strcmp, and says nothing about order.
int VEKUnicodeString::Compare(const VEKUnicodeString& other) const { return text_ == other.text_ ? 1 : 0; }

int VEKUnicodeString::operator!=(const char* text) const { return text_ != (text ? text : "") ? 1 : 0; }

VEKString::VEKString(const char* text) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  if (text) text_.assign(text);
}

VEKString::VEKString(const std::string& text) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  text_.assign(text);
}

int VEKString::FindPosition(const VEKString& what, int start) const {
  // A start equal to the length is allowed: in "abc", an empty text sought from 3 is found at 3,
  // while a start of 4 gives -1.
  if (start < 0 || static_cast<std::size_t>(start) > text_.size()) return -1;
  std::size_t at = text_.find(what.text_, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

VEKString VEKString::SubString(unsigned int start, unsigned int count) const {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // std::string::substr throws when start is past the end, so that case is answered here.
  if (start >= text_.size()) return VEKString();
  return VEKString(text_.substr(start, count));
}
