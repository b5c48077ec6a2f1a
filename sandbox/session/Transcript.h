// The session's transcript on standard output: each command echoed, then its
// effects, one a line. Colour icon names get a 24-bit swatch when asked.
// A plain copy (no escape sequences) is kept for the HTML page.
#pragma once

#include <cstdio>
#include <string>

namespace vek_sandbox {

class Transcript {
public:
  Transcript(std::FILE* out, bool color) : out_(out), color_(color) {}

  void Echo(const std::string& text);      // "> text"
  void Verbatim(const std::string& text);  // comments and blank lines
  void Effect(const std::string& text, int depth = 1);

  const std::string& Plain() const { return plain_; }

  // The hex form of a result code, such as 0x80004005.
  static std::string Hex(long code);
  // Red, green and blue of a colour icon name "I_Color_RRR_GGG_BBB_000".
  static bool ColorOf(const std::string& iconName, int& r, int& g, int& b);

private:
  void Line(const std::string& text);
  std::string WithSwatches(const std::string& text) const;

  std::FILE* out_;
  bool color_;
  std::string plain_;
};

}  // namespace vek_sandbox
