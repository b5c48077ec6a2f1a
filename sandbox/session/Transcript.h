// The session's transcript: each command echoed, then its effects, one a
// line, written as they happen (nothing is kept). Colour icon names get a
// 24-bit swatch when asked. Every line can also be copied, plain, to the
// page's spool. A write that fails is remembered, so that the session can
// stop and say so.
#pragma once

#include <cstdio>
#include <string>

namespace vek_sandbox {

// Where a plain copy of every transcript line goes (the HTML page).
class TranscriptCopy {
public:
  virtual ~TranscriptCopy() = default;
  // scriptLine: the script line an echo or a verbatim line stands for; 0 for an effect.
  virtual void CopyLine(int scriptLine, const std::string& text) = 0;
};

class Transcript {
public:
  // out: where the transcript is printed; null: nowhere (only copied).
  Transcript(std::FILE* out, bool color) : out_(out), color_(color) {}

  void Echo(const std::string& text, int scriptLine = 0);      // "> text"
  void Verbatim(const std::string& text, int scriptLine = 0);  // comments and blank lines
  void Effect(const std::string& text, int depth = 1);

  void CopyTo(TranscriptCopy* copy) { copy_ = copy; }

  // Flushes what is buffered; false (and Error() set) once a write failed.
  bool Flush();
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }  // the errno of the first failed write

  // The hex form of a result code, such as 0x80004005.
  static std::string Hex(long code);
  // Red, green and blue of a colour icon name "I_Color_RRR_GGG_BBB_000".
  static bool ColorOf(const std::string& iconName, int& r, int& g, int& b);

private:
  void Line(const std::string& text, int scriptLine);
  void WithSwatches(const std::string& text);
  void Put(const char* text, std::size_t size);

  std::FILE* out_;
  bool color_;
  TranscriptCopy* copy_ = nullptr;
  int error_ = 0;
};

}  // namespace vek_sandbox
