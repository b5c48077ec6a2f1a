// The command line of vek-sandbox.
#pragma once

#include <string>
#include <vector>

namespace vek_sandbox {

enum class ColorMode { Auto, Always, Never };

struct SandboxOptions {
  std::string modulePath;  // empty: the built module next to the program
  std::string scriptPath;  // empty: the default scenario
  std::string htmlPath;
  ColorMode color = ColorMode::Auto;
  bool help = false;
  bool version = false;
  bool showDefault = false;
  bool noModel = false;
  long pageRows = 10000;  // a draw of more rows shows only its coloured and changed ones on the page
  std::string error;      // set when the command line is bad
};

SandboxOptions ParseOptions(const std::vector<std::string>& args);

// Swatches only on a terminal, never under NO_COLOR or TERM=dumb (unless forced).
bool UseColor(ColorMode mode, bool stdoutIsTerminal, const char* noColor, const char* term);

const char* UsageText();

}  // namespace vek_sandbox
