/*
 * Parses the command line of a validation run, and does so only if --validate stands somewhere
 * among the words; otherwise the defaults come back with requested false. Each option is first
 * split into name and value, then checked against its range. The first bad word ends the loop with
 * a message in error, and the field it was meant for may then hold a useless value.
 */
#include "ValidateOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vek_sandbox {

namespace {
bool Number(const std::string& text, unsigned long long low, unsigned long long high, unsigned long long& value) {
  // Digits only, because strtoull would also take blanks and signs and would turn "-1" into the
  // largest value.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  value = std::strtoull(text.c_str(), nullptr, 10);
  // errno is needed beside the range: an overflow yields the largest value, which --seed allows.
  return errno == 0 && value >= low && value <= high;
}
}  // namespace

ValidateOptions ParseValidateOptions(const std::vector<std::string>& args) {
  ValidateOptions o;
  o.requested = std::find(args.begin(), args.end(), "--validate") != args.end();
  if (!o.requested) return o;
  for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    std::string arg = args[i], value;
    if (arg == "--validate") continue;
    std::size_t eq = arg.find('=');
    // Splits at the first "=", so "--out=a=b" gives the value "a=b".
    if (eq != std::string::npos && arg.rfind("--", 0) == 0) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (arg == "--sessions" || arg == "--seed" || arg == "--length" || arg == "--module" || arg == "--out" ||
               arg == "--exhaustive" || arg == "--session-timeout") {
      if (i + 1 >= args.size()) {
        o.error = arg + " needs a value";
        // Leaves before the checks below, which would replace this message with one about an empty
        // value.
        break;
      }
      value = args[++i];
    }
    unsigned long long n = 0;
    if (arg == "--sessions") {
      if (!Number(value, 1, 1000000000ull, n)) o.error = "--sessions takes a number from 1";
      o.sessions = n;
    } else if (arg == "--seed") {
      if (!Number(value, 0, ~0ull, n)) o.error = "--seed takes a number";
      o.seed = n;
      o.seedGiven = true;
    } else if (arg == "--length") {
      if (!Number(value, 1, 10000, n)) o.error = "--length takes a number from 1 to 10000";
      o.length = static_cast<int>(n);
    } else if (arg == "--module") {
      if (value.empty()) o.error = "--module needs a path";
      o.modulePath = value;
    } else if (arg == "--out") {
      if (value.empty()) o.error = "--out needs a file name";
      o.outPath = value;
    } else if (arg == "--coverage" && value.empty()) {
      o.coverage = true;
    } else if (arg == "--exhaustive") {
      if (!Number(value, 1, 6, n)) o.error = "--exhaustive takes a number of commands from 1 to 6";
      o.exhaustive = static_cast<int>(n);
    } else if (arg == "--session-timeout") {
      // Seconds, a fraction allowed: from a millisecond to a day.
      char* end = nullptr;
      errno = 0;
      const double seconds = value.empty() ? 0 : std::strtod(value.c_str(), &end);
      // The empty test comes first because end is then still null. The negated range also refuses
      // "nan", for which both comparisons are false.
      if (value.empty() || *end != '\0' || errno != 0 || !(seconds >= 0.001 && seconds <= 86400))
        o.error = "--session-timeout takes a number of seconds from 0.001 to 86400";
      o.sessionTimeout = seconds;
    } else if (arg == "--session-child" && value.empty()) {
      o.sessionChild = true;
    } else {
      o.error = "--validate does not take '" + args[i] + "'";
    }
  }
  return o;
}

}  // namespace vek_sandbox
