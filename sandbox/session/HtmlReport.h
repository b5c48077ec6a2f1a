// The --html page: every tree as `draw` showed it, then the transcript.
// One self-contained file: inline style, no script, nothing fetched.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "TreeSnapshot.h"

namespace vek_sandbox {

class HtmlReport {
public:
  static void Write(std::FILE* out, const std::string& scriptName, const std::vector<TreeSnapshot>& trees,
                    const std::string& transcript);

private:
  static std::string Escape(const std::string& text);
  static std::string IconCell(const std::string& icon);
};

}  // namespace vek_sandbox
