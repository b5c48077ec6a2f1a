// The session library's entry: reads and checks the script, plays it, and
// writes the page. The launcher calls it once the module passed its checks.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "DefaultScenario.h"
#include "HtmlReport.h"
#include "SandboxRunner.h"
#include "SandboxScript.h"
#include "SandboxSessionEntry.h"
#include "SandboxWorld.h"
#include "Transcript.h"
#include "VEKHostTesting.h"

namespace {

bool ReadScript(const char* path, std::string& text) {
  if (std::strcmp(path, "-") == 0) {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vek-sandbox: %s\n", message.c_str());
  return 2;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VEKSandboxSessionMain(const VEKSandboxOptions* options) {
  using namespace vek_sandbox;
  if (options->showDefault) {
    std::fputs(DefaultScenario(), stdout);
    return 0;
  }
  std::string text;
  std::string name = "default";
  if (!options->scriptPath) {
    text = DefaultScenario();
  } else {
    name = std::strcmp(options->scriptPath, "-") == 0 ? "<stdin>" : options->scriptPath;
    if (!ReadScript(options->scriptPath, text))
      return Fail(std::string("cannot read ") + options->scriptPath + ": " + std::strerror(errno));
  }
  ParseResult parsed = ParseScript(text, name);
  if (parsed.error) {
    std::fprintf(stderr, "%s\n", parsed.error->ToString().c_str());
    return 2;
  }
  std::FILE* page = nullptr;
  if (options->htmlPath && !(page = std::fopen(options->htmlPath, "w")))
    return Fail(std::string("cannot write ") + options->htmlPath + ": " + std::strerror(errno));

  Transcript transcript(stdout, options->color != 0);
  {
    SandboxWorld world;
    SandboxRunner runner(world, transcript);
    runner.Start();
    for (const Command& command : parsed.commands) runner.Run(command);
    runner.Finish();
    if (page) HtmlReport::Write(page, name, runner.Snapshots(), transcript.Plain());
  }
  std::fflush(stdout);
  if (page && std::fclose(page) != 0) return Fail(std::string("cannot write ") + options->htmlPath);
  // Each host fault was printed when it happened; the session broke the host's contract.
  if (const std::size_t faults = VEKHostTesting::HostFaults().size(); faults != 0) {
    std::fprintf(stderr, "vek-sandbox: the host logged %zu fault(s) during the session\n", faults);
    return 3;
  }
  return 0;
}
