/*
 * Turns the words of the command line into a SandboxOptions, decides whether colour is used, and
 * holds the help text. ParseOptions walks the words once from left to right, stops at the first
 * bad one and leaves its message in error, so a caller has to look at error before it uses the
 * other fields. TakeValue serves it for options with a value and moves the shared index on when
 * the value is a word of its own. UseColor reads no environment itself: the terminal state and the
 * variables are passed in. --validate is not known here, so ParseOptions would report it as an
 * unknown option.
 */
#include "SandboxOptions.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace vek_sandbox {

namespace {
// "--name=value" or "--name value"; advances i past what it used.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value,
               std::string& error) {
  const std::string& arg = args[i];
  if (arg == name) {
    // A missing value still returns true: the word was this option. False would send it on to the
    // later branches, where "unknown option" would replace this message.
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return true;
    }
    // The next word is taken as it stands, even with a leading dash: "--html -" gives "-", and
    // "--module --html" gives the path "--html".
    value = args[++i];
    return true;
  }
  // The "=" belongs to the prefix, so a longer name that starts the same does not match. In
  // "--page-rows=50" the name has 11 characters, so the value starts at index 12 and is "50".
  // "--page-rows=" gives an empty value, which is left to the caller to refuse.
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}
}  // namespace

SandboxOptions ParseOptions(const std::vector<std::string>& args) {
  SandboxOptions o;
  bool scriptSeen = false;
  bool optionsEnded = false;
  // The error test keeps the first message, since no word after a bad one is looked at. --help
  // does not end the loop: "--help --bogus" returns with both help and error set.
  for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    // Stays on the option's own word even when TakeValue moves i on to the value.
    const std::string& arg = args[i];
    std::string value;
    // optionsEnded is tested first, so after "--" a word such as "--help", or a second "--", is a
    // script name.
    if (optionsEnded || arg.empty() || arg == "-" || arg[0] != '-') {
      if (scriptSeen) {
        o.error = "only one script can be run, '" + arg + "' is one too many";
      } else {
        o.scriptPath = arg;
        scriptSeen = true;
        // An empty scriptPath stands for the default session, so an empty word let through would
        // play that session without a message.
        if (arg.empty()) o.error = "the script name is empty";
      }
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--show-default") {
      o.showDefault = true;
    } else if (arg == "--no-model") {
      o.noModel = true;
    } else if (TakeValue(args, i, "--page-rows", value, o.error)) {
      char* end = nullptr;
      // strtol reports an overflow through errno and does not clear it on success, so an old value
      // would look like a failure.
      errno = 0;
      const long rows = o.error.empty() ? std::strtol(value.c_str(), &end, 10) : 0;
      // error is tested before *end, because end is still null when the value was missing.
      // Leftover text ("12x"), an overflow and a negative number are refused; the sign tests also
      // catch "+5" and "-0", which strtol would accept.
      if (o.error.empty() && (value.empty() || *end || errno || rows < 0 || value[0] == '-' || value[0] == '+'))
        o.error = "--page-rows takes a number from 0, not '" + value + "'";
      else
        o.pageRows = rows;
    } else if (TakeValue(args, i, "--module", o.modulePath, o.error)) {
      if (o.error.empty() && o.modulePath.empty()) o.error = "--module needs a path";
    } else if (TakeValue(args, i, "--html", o.htmlPath, o.error)) {
      if (o.error.empty() && o.htmlPath.empty()) o.error = "--html needs a file name";
    } else if (arg == "--color") {
      o.color = ColorMode::Always;
    } else if (TakeValue(args, i, "--color", value, o.error)) {
      if (value == "auto")
        o.color = ColorMode::Auto;
      else if (value == "always")
        o.color = ColorMode::Always;
      else if (value == "never")
        o.color = ColorMode::Never;
      else
        o.error = "--color takes auto, always or never, not '" + value + "'";
    } else {
      o.error = "unknown option '" + arg + "'";
    }
  }
  return o;
}

bool UseColor(ColorMode mode, bool stdoutIsTerminal, const char* noColor, const char* term) {
  if (mode == ColorMode::Always) return true;
  if (mode == ColorMode::Never) return false;
  // term may be null, and a string_view must not be made from a null pointer. The view compares
  // characters; a plain == would compare addresses.
  const bool dumb = term && std::string_view(term) == "dumb";
  // A NO_COLOR that is set but empty counts as not set, just like a null one.
  return stdoutIsTerminal && !(noColor && *noColor) && !dumb;
}

// The text repeats defaults kept elsewhere: 10000 rows in SandboxOptions; 1000 sessions, 50
// commands and 5 seconds in ValidateOptions. A change there has to be made here too. The result
// points to a string literal, so the caller must not free it.
const char* UsageText() {
  return "Usage: vek-sandbox [--module PATH] [--html FILE] [--page-rows N] [--no-model]\n"
         "                   [--color[=WHEN]] [--show-default] [-h|--help] [--version]\n"
         "                   [--] [SCRIPT]\n"
         "Plays a document session of the host application from SCRIPT and shows\n"
         "what the VEKCompassNavigator module did. Without SCRIPT it plays the\n"
         "built-in default session; SCRIPT '-' is read from standard input.\n"
         "\n"
         "Options:\n"
         "  --module PATH       load this build of the module instead of the one\n"
         "                      installed next to vek-sandbox\n"
         "  --html FILE         also write the drawn trees and the transcript as one\n"
         "                      self-contained HTML page; FILE '-': the page goes to\n"
         "                      standard output instead of the transcript\n"
         "  --page-rows N       on the page, a draw of more than N rows (10000) shows\n"
         "                      only its coloured and changed rows and says how many\n"
         "                      it left out; 0: every row\n"
         "  --no-model          do not run the reference models beside the session\n"
         "                      (by default every command is compared with them)\n"
         "  --color[=WHEN]      colour swatches after colour icons: auto (the default:\n"
         "                      only on a terminal, without NO_COLOR and not for\n"
         "                      TERM=dumb), always, never; --color alone is always\n"
         "  --show-default      print the default session's script and stop\n"
         "  -h, --help          print this help and stop\n"
         "  --version           print the version and stop\n"
         "  --                  end of the options: the next word is the script\n"
         "\n"
         "Exit status:\n"
         "  0  the session ran\n"
         "  1  the module failed its checks\n"
         "  2  a bad command line, a script that cannot be read (FILE: cannot read:\n"
         "     reason) or a bad script (FILE:LINE: message); nothing was played\n"
         "  3  the transcript or the page could not be written in full (no space,\n"
         "     a broken pipe, a closed output); an existing page is left as it was\n"
         "  4  the host logged a fault: a call broke the host's contract\n"
         "  5  the module and the reference models disagree (FILE:LINE: the module and\n"
         "     the model disagree (WHAT): module: ...; model: ...), or the models\n"
         "     cannot follow a command; it goes before 4 (a fault the module causes is\n"
         "     a disagreement too), 2 and 3 go before it\n"
         "  6  the module crashed (FILE:LINE: the module crashed (SIGSEGV), or on\n"
         "     Windows the exception's code); the transcript may end early\n"
         "\n"
         "vek-sandbox --validate [--sessions N] [--seed S] [--length L] [--module PATH]\n"
         "                       [--out FILE] [--coverage] [--exhaustive K]\n"
         "                       [--session-timeout S]\n"
         "  plays N random sessions (1000) of L commands (50) against the module and\n"
         "  a reference model; the first disagreement is shrunk to a script that\n"
         "  vek-sandbox replays (--out writes it to FILE). --exhaustive K plays every\n"
         "  session of at most K commands of a small alphabet instead; --coverage\n"
         "  reports which of the models' transitions the run reached. A session that\n"
         "  takes more than S seconds (5) is killed and reported as a hang; a crash,\n"
         "  and under LeakSanitizer a leak, is a disagreement too. Exit status 0:\n"
         "  every session agreed, 1: a disagreement, 2: a bad command line, 3: with\n"
         "  --coverage, a reachable transition was not reached, 4: a session could\n"
         "  not be played (no child process could be started for it).\n"
         "\n"
         "A first script to start from: vek-sandbox --show-default >my.vek\n";
}

}  // namespace vek_sandbox
