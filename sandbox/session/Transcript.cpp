/*
 * Sends each line first to the copy, if one is set, and then to the output stream. Printing goes
 * through Put, which records the first failure in error_; after that nothing more is printed,
 * though copying goes on. With colour on, WithSwatches looks for icon names, has ColorOf check
 * them, and adds a coloured patch after each valid one.
 */
#include "Transcript.h"

#include <cctype>
#include <cerrno>
#include <cstdint>

#include "SandboxScript.h"

namespace vek_sandbox {

namespace {
constexpr const char kColorPrefix[] = "I_Color_";
constexpr std::size_t kColorNameLength = 23;  // I_Color_RRR_GGG_BBB_000
}  // namespace

void Transcript::Echo(const std::string& text, int scriptLine) { Line("> " + text, scriptLine); }
void Transcript::Verbatim(const std::string& text, int scriptLine) { Line(text, scriptLine); }
void Transcript::Effect(const std::string& text, int depth) {
  Line(std::string(2 * static_cast<std::size_t>(depth), ' ') + text, 0);
}

void Transcript::Line(const std::string& text, int scriptLine) {
  if (copy_) copy_->CopyLine(scriptLine, text);
  if (!out_ || error_) return;  // once a write failed, the rest is lost anyway
  if (color_)
    WithSwatches(text);
  else
    Put(text.data(), text.size());
  Put("\n", 1);
}

void Transcript::Put(const char* text, std::size_t size) {
  if (error_) return;
  // Cleared so that an older errno is not taken for this failure. EIO stands in when the library
  // sets none, since a zero error_ means no failure.
  errno = 0;
  if (std::fwrite(text, 1, size, out_) != size || std::ferror(out_)) error_ = errno ? errno : EIO;
}

bool Transcript::Flush() {
  if (out_ && !error_) {
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) error_ = errno ? errno : EIO;
  }
  return !error_;
}

void Transcript::WithSwatches(const std::string& text) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = text.find(kColorPrefix, pos);
    if (at == std::string::npos) break;
    std::size_t end = at + kColorNameLength;
    int r, g, b;
    if (end > text.size() || !ColorOf(text.substr(at, kColorNameLength), r, g, b)) {
      // Not a valid name: print through the prefix's first letter only and search on from the
      // next, so that a valid name starting inside the rejected text is still found.
      Put(text.data() + pos, at + 1 - pos);
      pos = at + 1;
      continue;
    }
    Put(text.data() + pos, end - pos);
    std::string swatch =
        " \x1b[48;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m  \x1b[0m";
    Put(swatch.data(), swatch.size());
    pos = end;
  }
  Put(text.data() + pos, text.size() - pos);
}

std::string Transcript::Hex(long code) { return HexCode(code); }

bool Transcript::ColorOf(const std::string& name, int& r, int& g, int& b) {
  if (name.size() != kColorNameLength || name.compare(0, 8, kColorPrefix) != 0 || name.compare(19, 4, "_000") != 0)
    return false;
  int* channels[3] = {&r, &g, &b};
  for (int c = 0; c < 3; ++c) {
    // The channels start at 8, 12 and 16, so I_Color_255_128_000_000 gives 255, 128 and 0.
    // Channels read before a bad one are already stored when false is returned.
    std::size_t at = 8 + static_cast<std::size_t>(c) * 4;
    int v = 0;
    for (std::size_t k = at; k < at + 3; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(name[k]))) return false;
      v = v * 10 + (name[k] - '0');
    }
    if (c < 2 && name[at + 3] != '_') return false;
    if (v > 255) return false;
    *channels[c] = v;
  }
  return true;
}

}  // namespace vek_sandbox
