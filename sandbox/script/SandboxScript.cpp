/*
 * Turns script text into commands, one for each line, and reports an error with its file and line.
 * ParseLine cleans and tokenizes a line, finds its verb in the table of forms, lets Check compare
 * the words with that form, and then runs the form's fill function. Names pass through Declare and
 * Use into the NameTable shared with the caller. A step that cannot go on throws Failure, which
 * Next turns into a ParseError. In Replay mode the table is already filled from the same script,
 * so the lines must come again from the first one, in the same order.
 */
#include "SandboxScript.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <utility>

namespace vek_sandbox {

namespace {

using Kind = NameKind;

// The final return covers a value outside the enumeration, for which the switch has no case.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Window:
      return "window";
    case Kind::Component:
      return "component";
    case Kind::Container:
      return "container";
    case Kind::Node:
      return "node";
  }
  return "name";
}

// Carries only the message; Impl::Next catches it and adds the file and the line.
struct Failure {
  std::string message;
};

// Being noreturn, it lets functions such as ParseYesNo and ParseLine end in a call to it without a
// return value.
[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

// Built by appending: GCC 12 warns wrongly (-Wrestrict) about "'" + string at -O2.
std::string Quote(std::string_view s) {
  std::string q(1, '\'');
  q.append(s);
  q += '\'';
  return q;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Leaves out ',', ':', '=' and '#', so a declared name cannot be confused with the separators of
// lists, colours and keys or with the start of a comment. The explicit ranges do not depend on the
// locale.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Gives at least one part and keeps empty ones: an empty text gives one empty part, and "a,,b"
// gives three. Callers that do not want empty parts must refuse them themselves.
std::vector<std::string> Split(std::string_view s, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = s.find(separator, start);
    parts.emplace_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The whole text must be the number: from_chars skips no blanks and takes no leading '+', and the
// check of ptr refuses anything left over.
int ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // For a number that is too large, from_chars still moves ptr past its digits. So 99999999999 is
  // reported as out of range, while 99999999999x falls through to "is not a number".
  if (!text.empty() && ptr == end && ec == std::errc::result_out_of_range)
    Fail(Quote(text) + " is out of range (an int is -2147483648 to 2147483647)");
  if (text.empty() || ec != std::errc() || ptr != end) Fail(Quote(text) + " is not a number");
  return value;
}

// A result code: a decimal int, or 0x and up to eight hexadecimal digits
// taken as the 32 bits of an HRESULT (0x80004005 is negative).
long ParseCode(std::string_view key, std::string_view text) {
  // Names are tried first, so a named code never reaches the number parsing.
  for (const NamedCode& named : kNamedCodes)
    if (named.name == text) return named.code;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t bits = 0;
    // The prefix is cut off because from_chars does not accept 0x in base 16. The length is
    // checked as well, since 0x000000001 would fit 32 bits but has nine digits.
    std::string_view digits = text.substr(2);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
    if (digits.size() > 8 || ec != std::errc() || ptr != digits.data() + digits.size())
      Fail(Quote(std::string(key) + "=" + std::string(text)) + " is not a result code (0x and up to 8 hex digits)");
    // Going through int32_t carries the sign into a 64-bit long: 0xFFFFFFFF becomes -1, not
    // 4294967295.
    return static_cast<long>(static_cast<std::int32_t>(bits));
  }
  return ParseInt(text);
}

bool ParseYesNo(std::string_view key, std::string_view text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  Fail(Quote(std::string(key) + "=" + std::string(text)) + " must be yes or no");
}

// The words of one line: positional words in order, keys by name.
struct Words {
  std::vector<std::string_view> positional;  // views into the line being parsed
  // Keys and values are copies, unlike the positional views. The transparent comparison lets Check
  // look up a string_view without building a string.
  std::map<std::string, std::string, std::less<>> keys;
};

// Splits at blanks only; there is no quoting. A '#' begins a comment only at the start of a word,
// so "a#b" stays one word. The first '=' divides a word: "k=a=b" has the key k and the value
// "a=b", and "k=" has an empty value.
Words Tokenize(std::string_view line) {
  Words words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;  // the rest is a comment
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    std::string_view word = line.substr(start, i - start);
    std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) {
      words.positional.emplace_back(word);
      continue;
    }
    std::string key(word.substr(0, eq));
    if (key.empty()) Fail(Quote(word) + " has no key before '='");
    if (!words.keys.emplace(key, std::string(word.substr(eq + 1))).second)
      Fail("key " + Quote(key) + " is given twice");
  }
  return words;
}

}  // namespace

// Holds what must last between lines: the line counter, the line of 'exit' and the reference to
// the name table, which has to outlive the parser.
class ScriptParser::Impl {
public:
  Impl(std::string fileName, NameTable& names, Mode mode) : file_(std::move(fileName)), table_(names), mode_(mode) {}

  // The counter rises before parsing, for blank and failing lines too, so it matches the position
  // in the file. On an error command keeps its former contents, because the assignment happens
  // only once ParseLine has returned.
  std::optional<ParseError> Next(std::string_view raw, Command& command) {
    ++line_;
    try {
      command = ParseLine(raw);
      return std::nullopt;
    } catch (const Failure& f) {
      return ParseError{file_, line_, f.message};
    }
  }
  int Line() const { return line_; }

private:
  // What a verb takes: its required words (described for the error message),
  // whether more words may follow, its keys, and how its words fill the
  // command (null: it has nothing to fill).
  struct VerbForm {
    std::string_view word;
    Verb verb;
    // One description for each required word, so the size of this list is also the least number of
    // words.
    std::vector<std::string_view> required;
    bool variadic;  // further words allowed (color's objects, setenv's value)
    std::vector<std::string_view> keys;
    std::vector<std::string_view> requiredKeys;
    // Runs after Check, and may therefore rely on the required words and keys being present.
    void (Impl::*fill)(Words& words, Command& c);
  };
  static const std::vector<VerbForm>& Verbs();

  Command ParseLine(std::string_view raw);
  static void Check(const VerbForm& form, const Words& words);
  void FillLayout(Words& words, Command& c);
  void FillOpen(Words& words, Command& c);
  void FillAnswers(Words& words, Command& c);
  void FillHost(Words& words, Command& c);
  void FillComponentAnswers(Words& words, Command& c);
  void FillWindow(Words& words, Command& c);
  void FillFocus(Words& words, Command& c);
  void FillComponent(Words& words, Command& c);
  void FillComponentUse(Words& words, Command& c);
  void FillContainer(Words& words, Command& c);
  void FillNode(Words& words, Command& c);
  void FillColor(Words& words, Command& c);
  void FillDisplay(Words& words, Command& c);
  void FillLock(Words& words, Command& c);
  void FillComponents(Words& words, Command& c);
  void FillRead(Words& words, Command& c);
  void FillWrite(Words& words, Command& c);
  void FillEnv(Words& words, Command& c);
  void FillActivate(Words& words, Command& c);
  void FillRefreshCompass(Words& words, Command& c);
  void FillLateType(Words& words, Command& c);
  void FillTypeName(Words& words, Command& c);
  void FillInterfaceName(Words& words, Command& c);
  void FillMemory(Words& words, Command& c);
  void FillRaise(Words& words, Command& c);
  // With noneAllowed, the word none stands for an empty set of refusals; otherwise it is an error
  // like other unknown words.
  static void Refusals(const std::string& list, bool noneAllowed, Command& c);

  NameId Declare(const std::string& name, Kind kind);
  NameId Use(const std::string& name, Kind kind) const;
  NameId UseOrNone(const std::string& name, Kind kind, std::string& kept) const;
  void Objects(const std::string& list, Kind kind, bool allowNull, std::vector<std::string>& names,
               std::vector<NameId>& ids) const;

  std::string file_;
  NameTable& table_;
  // In Replay mode the table is only read, and Declare confirms names instead of adding them.
  Mode mode_;
  int line_ = 0;
  // 0 until 'exit' has been parsed; afterwards its line, used as a flag and in the error message.
  int exitLine_ = 0;
};

ScriptParser::ScriptParser(std::string fileName, NameTable& names, Mode mode)
    : impl_(std::make_unique<Impl>(std::move(fileName), names, mode)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
ScriptParser::~ScriptParser() = default;
std::optional<ParseError> ScriptParser::Next(std::string_view line, Command& command) {
  return impl_->Next(line, command);
}
int ScriptParser::Line() const { return impl_->Line(); }

// The rows follow the field order of VerbForm: word, verb, required words, whether more may
// follow, accepted keys, required keys and fill function. A required key must also be listed among
// the accepted ones, or Check would refuse it. The table is built once, on first use, and
// ParseLine searches it from the top.
const std::vector<ScriptParser::Impl::VerbForm>& ScriptParser::Impl::Verbs() {
  static const std::vector<VerbForm> verbs = {
      {"layout", Verb::Layout, {"none or new"}, false, {}, {}, &Impl::FillLayout},
      {"open", Verb::Open, {"a window name"}, false, {"refuse"}, {}, &Impl::FillOpen},
      {"close", Verb::Close, {"a window name"}, false, {}, {}, &Impl::FillWindow},
      {"focus", Verb::Focus, {"a window name or none"}, false, {}, {}, &Impl::FillFocus},
      {"register", Verb::Register, {"a window name"}, false, {}, {}, &Impl::FillWindow},
      {"unregister", Verb::Unregister, {"a window name"}, false, {}, {}, &Impl::FillWindow},
      {"component",
       Verb::Component,
       {"a component name"},
       false,
       {"plm", "redraw", "resolvable", "at"},
       {},
       &Impl::FillComponent},
      {"unload", Verb::Unload, {"a component name"}, false, {}, {}, &Impl::FillComponentUse},
      {"load", Verb::Load, {"a component name"}, false, {}, {}, &Impl::FillComponentUse},
      {"container", Verb::Container, {"a container name"}, false, {"in"}, {}, &Impl::FillContainer},
      {"node", Verb::Node, {"a node name"}, false, {"icon", "in", "object", "parent"}, {"icon"}, &Impl::FillNode},
      {"color", Verb::Color, {"a window name"}, true, {"list"}, {}, &Impl::FillColor},
      {"reset", Verb::Reset, {"a window name"}, false, {}, {}, &Impl::FillWindow},
      {"draw", Verb::Draw, {"a window name"}, false, {}, {}, &Impl::FillWindow},
      {"display", Verb::Display, {"a node name"}, false, {"list", "single"}, {}, &Impl::FillDisplay},
      {"lock", Verb::Lock, {"a list of components"}, false, {"by", "list-result", "class"}, {"by"}, &Impl::FillLock},
      {"unlock",
       Verb::Unlock,
       {"a list of components"},
       false,
       {"by", "list-result", "class"},
       {"by"},
       &Impl::FillLock},
      {"redeliver", Verb::Redeliver, {}, false, {}, {}, nullptr},
      {"refresh", Verb::Refresh, {"a list of components"}, false, {}, {}, &Impl::FillComponents},
      {"end-transaction", Verb::EndTransaction, {}, false, {}, {}, nullptr},
      {"read", Verb::Read, {"a component name or null"}, false, {}, {}, &Impl::FillRead},
      {"write",
       Verb::Write,
       {"a list of components"},
       false,
       {"users", "statuses"},
       {"users", "statuses"},
       &Impl::FillWrite},
      {"write-or-reset",
       Verb::WriteOrReset,
       {"a list of components"},
       false,
       {"users", "statuses", "set"},
       {"users", "statuses", "set"},
       &Impl::FillWrite},
      {"setenv", Verb::SetEnv, {"a variable name"}, true, {}, {}, &Impl::FillEnv},
      {"unsetenv", Verb::UnsetEnv, {"a variable name"}, false, {}, {}, &Impl::FillEnv},
      {"activate",
       Verb::Activate,
       {"a quadrant name", "a full quadrant identifier"},
       false,
       {},
       {},
       &Impl::FillActivate},
      // No identifier: the empty one.
      {"refresh-compass", Verb::RefreshCompass, {}, true, {}, {}, &Impl::FillRefreshCompass},
      {"late-type", Verb::LateType, {"a late type name"}, false, {"rendering"}, {}, &Impl::FillLateType},
      {"check-type", Verb::CheckType, {"a late type name"}, false, {}, {}, &Impl::FillTypeName},
      {"exit", Verb::Exit, {}, false, {}, {}, nullptr},
      {"answers",
       Verb::Answers,
       {"a window name"},
       false,
       {"refuse", "update", "access", "behavior", "customization"},
       {},
       &Impl::FillAnswers},
      {"host",
       Verb::Host,
       {},
       false,
       {"event-manager", "refresh-events", "space", "event-manager-result", "space-result", "space-with-failure",
        "resolve-result"},
       {},
       &Impl::FillHost},
      {"component-answers",
       Verb::ComponentAnswers,
       {"a component name"},
       false,
       {"redraw", "component", "identificator"},
       {},
       &Impl::FillComponentAnswers},
      {"host-service", Verb::HostService, {}, false, {}, {}, nullptr},
      {"answers", Verb::Answers, {"a window name"}, false, {"refuse", "update"}, {}, &Impl::FillAnswers},
      {"memory", Verb::Memory, {}, true, {"fail-from", "fail-next", "fail-for"}, {}, &Impl::FillMemory},
      {"raise", Verb::Raise, {}, false, {"at"}, {"at"}, &Impl::FillRaise},
      {"host", Verb::Host, {}, false, {"event-manager", "refresh-events", "space"}, {}, &Impl::FillHost},
      {"reload", Verb::Reload, {}, false, {}, {}, nullptr},
      {"lookup", Verb::Lookup, {"an interface name"}, false, {}, {}, &Impl::FillInterfaceName},
  };
  return verbs;
}

// The cast keeps the low 32 bits, so a negative code prints as its HRESULT: -2147467259 gives
// 0x80004005. The result is ten characters long and fits the buffer.
std::string HexCode(long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// Commands come back all or not at all: the first error clears those already parsed. Blank and
// comment lines yield commands too, so the command at index i belongs to line i + 1.
ParseResult ParseScript(std::string_view text, const std::string& fileName) {
  ParseResult result;
  result.names = std::make_shared<NameTable>();
  ScriptParser parser(fileName, *result.names);
  result.commands.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Moving to the end of the text stops the loop after a last line without a newline. A final
    // newline adds no extra blank line.
    start = end == std::string_view::npos ? text.size() : end + 1;
    Command command;
    if (auto error = parser.Next(raw, command)) {
      result.commands.clear();
      result.error = std::move(error);
      return result;
    }
    result.commands.push_back(std::move(command));
  }
  return result;
}

Command ScriptParser::Impl::ParseLine(std::string_view raw) {
  // Left in place, the mark would stick to the first word and make its command unknown.
  if (line_ == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);  // a UTF-8 byte-order mark
  // Accepts Windows line ends. Just one '\r' is removed; another one in the line is refused below
  // as a control character.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Unsigned, because bytes of UTF-8 text above 0x7F are negative where char is signed and would
    // pass for control characters.
    auto byte = static_cast<unsigned char>(raw[i]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", byte);
      Fail(std::string("unexpected control character ") + code + " at column " + std::to_string(i + 1));
    }
  }
  Command c;
  c.line = line_;
  std::string_view trimmed = Trim(raw);
  c.text = std::string(trimmed);
  // A blank line keeps the default verb of Command and gets only its line number and empty text.
  if (trimmed.empty()) return c;
  if (trimmed.front() == '#') {
    c.verb = Verb::Comment;
    return c;
  }
  // Tested after the returns above, so blank lines and comments may still follow 'exit'.
  if (exitLine_) Fail("nothing can run after 'exit' (line " + std::to_string(exitLine_) + ")");
  Words words = Tokenize(trimmed);
  // Happens when the line holds nothing but key=value words.
  if (words.positional.empty()) Fail("a line must start with a command, not " + Quote(trimmed));
  std::string verb(words.positional.front());
  // With the verb gone, positional[0] is the first argument, which Check and the fill functions
  // count on.
  words.positional.erase(words.positional.begin());
  for (const VerbForm& form : Verbs())
    if (form.word == verb) {
      c.verb = form.verb;
      // Must come before the fill function, which indexes the words and keys without testing for
      // the required ones.
      Check(form, words);
      // The first argument goes into name whatever the verb; for verbs such as lock that is a
      // whole list, which the fill function then splits.
      if (!words.positional.empty()) c.name = std::string(words.positional[0]);
      if (form.fill) (this->*form.fill)(words, c);
      if (c.verb == Verb::Exit) exitLine_ = line_;
      return c;
    }
  Fail("unknown command " + Quote(verb));
}

void ScriptParser::Impl::Check(const VerbForm& form, const Words& words) {
  const std::string verb(form.word);
  // The number of words given is the index of the first missing one: "activate North" has one of
  // two, so the message asks for a full quadrant identifier.
  if (words.positional.size() < form.required.size())
    Fail(Quote(verb) + " needs " + std::string(form.required[words.positional.size()]));
  if (!form.variadic && words.positional.size() > form.required.size())
    Fail(Quote(verb) + ": unexpected " + Quote(words.positional[form.required.size()]));
  for (const auto& [key, value] : words.keys) {
    bool known = false;
    for (auto k : form.keys) known = known || k == key;
    if (!known) Fail(Quote(verb) + " takes no key " + Quote(key));
  }
  for (auto k : form.requiredKeys)
    if (!words.keys.count(k)) Fail(Quote(verb) + " needs " + std::string(k) + "=...");
}

void ScriptParser::Impl::FillLayout(Words&, Command& c) {
  if (c.name != kNone && c.name != "new") Fail("'layout' needs none or new, not " + Quote(c.name));
}

// The same verb declares a window the first time and reopens it later, so the name table decides
// which of the two this line is.
void ScriptParser::Impl::FillOpen(Words& words, Command& c) {
  NameId known = table_.Find(c.name);
  bool declares = known == kNoName || (mode_ == Mode::Replay && table_.Line(known) == line_);
  c.id = declares ? Declare(c.name, Kind::Window) : Use(c.name, Kind::Window);
  if (words.keys.count("refuse")) Refusals(words.keys["refuse"], false, c);
}

void ScriptParser::Impl::FillAnswers(Words& words, Command& c) {
  c.id = Use(c.name, Kind::Window);
  // After refuse=none, refuseGiven is set while the mask gains no bits, which keeps it distinct
  // from a line without refuse=.
  if (words.keys.count("refuse")) Refusals(words.keys["refuse"], true, c);
  if (words.keys.count("update")) {
    c.updateGiven = true;
    c.updateResult = ParseCode("update", words.keys["update"]);
  }
  bool queried = false;
  // The interface words double as keys, and the result is stored at the index of the interface's
  // enumeration value. An interface without a key keeps its entry unset.
  for (const RefusableInterface& i : kRefusable)
    if (auto key = std::string(i.word); words.keys.count(key)) {
      c.queryResults[static_cast<std::size_t>(i.which)] = ParseCode(key, words.keys[key]);
      queried = true;
    }
  if (!c.refuseGiven && !c.updateGiven && !queried)
    Fail("'answers' needs refuse=..., update=..., access=..., behavior=... or customization=...");
}

void ScriptParser::Impl::FillHost(Words& words, Command& c) {
  // Writes 1 for yes and 0 for no, and leaves the field alone when the key is absent, so that a
  // line can change one answer without stating the others.
  auto yesNo = [&](const char* key, int& into) {
    if (words.keys.count(key)) into = ParseYesNo(key, words.keys[key]) ? 1 : 0;
  };
  yesNo("event-manager", c.eventManager);
  yesNo("refresh-events", c.refreshEvents);
  yesNo("space", c.space);
  yesNo("space-with-failure", c.spaceWithFailure);
  auto code = [&](const char* key, std::optional<long>& into) {
    if (words.keys.count(key)) into = ParseCode(key, words.keys[key]);
  };
  code("event-manager-result", c.eventManagerResult);
  code("space-result", c.spaceResult);
  code("resolve-result", c.resolveResult);
  if (words.keys.empty())
    Fail(
        "'host' needs event-manager=, refresh-events=, space=, event-manager-result=, space-result=, "
        "space-with-failure= or resolve-result=");
}

void ScriptParser::Impl::FillComponentAnswers(Words& words, Command& c) {
  c.id = Use(c.name, Kind::Component);
  auto code = [&](const char* key, std::optional<long>& into) {
    if (words.keys.count(key)) into = ParseCode(key, words.keys[key]);
  };
  code("redraw", c.redrawQuery);
  code("component", c.componentQuery);
  code("identificator", c.identificatorResult);
  // Check has already refused unknown keys, so an empty map is the only way to have given none of
  // the three.
  if (words.keys.empty()) Fail("'component-answers' needs redraw=..., component=... or identificator=...");
}

void ScriptParser::Impl::FillWindow(Words&, Command& c) { c.id = Use(c.name, Kind::Window); }

// The name is passed both as input and as the text to keep, so for none c.name itself ends up
// empty. UseOrNone compares the name before it clears, which makes this sharing work.
void ScriptParser::Impl::FillFocus(Words&, Command& c) { c.id = UseOrNone(c.name, Kind::Window, c.name); }

// Keys that are not given leave the defaults of Command in place. The plm identity must follow the
// rules of a name, but it is not entered in the name table.
void ScriptParser::Impl::FillComponent(Words& words, Command& c) {
  c.id = Declare(c.name, Kind::Component);
  if (words.keys.count("plm")) {
    c.plm = words.keys["plm"];
    if (!IsName(c.plm)) Fail(Quote(c.plm) + " is not a valid PLM identity");
  }
  if (words.keys.count("redraw")) c.redraw = ParseYesNo("redraw", words.keys["redraw"]);
  if (words.keys.count("resolvable")) c.resolvable = ParseYesNo("resolvable", words.keys["resolvable"]);
  if (words.keys.count("at")) {
    const std::string& at = words.keys["at"];
    if (at != "far" && at != "near") Fail("at= takes far or near, not " + Quote(at));
    c.far = at == "far";
  }
}

void ScriptParser::Impl::FillComponentUse(Words&, Command& c) { c.id = Use(c.name, Kind::Component); }

void ScriptParser::Impl::FillContainer(Words& words, Command& c) {
  c.id = Declare(c.name, Kind::Container);
  // Without in=, or with in=none, the container belongs to no window. A null entry is not allowed
  // here.
  if (words.keys.count("in")) Objects(words.keys["in"], Kind::Window, false, c.names, c.ids);
}

// Serves lock and unlock alike. The list of components arrives in c.name, and by= is certain to be
// present because both forms require it.
void ScriptParser::Impl::FillLock(Words& words, Command& c) {
  Objects(c.name, Kind::Component, true, c.names, c.ids);
  c.user = words.keys["by"];
  if (words.keys.count("list-result")) c.listResult = ParseCode("list-result", words.keys["list-result"]);
  if (words.keys.count("class")) {
    if (words.keys["class"] != "derived") Fail(Quote("class=" + words.keys["class"]) + " must be class=derived");
    c.derived = true;
  }
}

void ScriptParser::Impl::FillComponents(Words&, Command& c) { Objects(c.name, Kind::Component, true, c.names, c.ids); }

void ScriptParser::Impl::FillRead(Words&, Command& c) {
  // For null the id keeps its default, and c.name still holds the word.
  if (c.name != kNull) c.id = Use(c.name, Kind::Component);
}

void ScriptParser::Impl::FillEnv(Words& words, Command& c) {
  const auto& pos = words.positional;
  // The variable name is positional[0], so a third word is one too many. The form is variadic only
  // to let the value be optional.
  if (pos.size() > 2) Fail("'setenv': unexpected " + Quote(pos[2]));
  // Stricter than IsName: '-', '.' and a leading digit are refused, so A_1 passes while A-1 and 1A
  // do not.
  if (c.name.empty() || (c.name[0] >= '0' && c.name[0] <= '9') || !IsName(c.name) ||
      c.name.find_first_of("-.") != std::string::npos)
    Fail(Quote(c.name) + " is not a valid variable name");
  // A missing value is recorded as such and not as an empty text. A value containing '=' never
  // gets this far: Tokenize makes it a key, and Check refuses it.
  c.hasValue = pos.size() == 2;
  if (c.hasValue) c.value = std::string(pos[1]);
}

// Check has ensured two words; the quadrant name is already in c.name, and this is the identifier.
void ScriptParser::Impl::FillActivate(Words& words, Command& c) { c.value = std::string(words.positional[1]); }

void ScriptParser::Impl::FillRefreshCompass(Words& words, Command&) {
  // The form requires no word but allows more, which makes the identifier optional; the upper
  // limit of one is therefore enforced here.
  if (words.positional.size() > 1) Fail("'refresh-compass': unexpected " + Quote(words.positional[1]));
}

void ScriptParser::Impl::FillLateType(Words& words, Command& c) {
  if (words.keys.count("rendering")) c.rendering = ParseYesNo("rendering", words.keys["rendering"]);
  FillTypeName(words, c);
}

void ScriptParser::Impl::FillMemory(Words& words, Command& c) {
  static constexpr std::pair<std::string_view, MemoryFault> kModes[] = {
      {"fail-from", MemoryFault::FailFrom}, {"fail-next", MemoryFault::FailNext}, {"fail-for", MemoryFault::FailFor}};
  // Without a key only "memory ok" is valid, and it leaves memory and count at their defaults.
  if (words.keys.empty()) {
    if (words.positional.size() != 1 || c.name != "ok")
      Fail("'memory' needs ok, fail-from=N, fail-next=K or fail-for=K");
    return;
  }
  if (words.keys.size() > 1 || !words.positional.empty())
    Fail("'memory' takes one of ok, fail-from=N, fail-next=K and fail-for=K");
  // Exactly one key is left at this point and Check admits only these three, so one row of the
  // table matches.
  for (const auto& [key, mode] : kModes)
    if (words.keys.count(std::string(key))) {
      c.memory = mode;
      c.count = ParseInt(words.keys[std::string(key)]);
      if (c.count < 1) Fail(Quote(std::string(key) + "=" + words.keys[std::string(key)]) + ": the count starts at 1");
    }
}

void ScriptParser::Impl::FillRaise(Words& words, Command& c) {
  c.count = ParseInt(words.keys["at"]);
  // Zero and negative numbers are refused, since the first call has number 1.
  if (c.count < 1) Fail(Quote("at=" + words.keys["at"]) + ": the host calls are counted from 1");
}

void ScriptParser::Impl::FillTypeName(Words&, Command& c) {
  if (!IsName(c.name)) Fail(Quote(c.name) + " is not a valid late type name");
}

void ScriptParser::Impl::FillInterfaceName(Words&, Command& c) {
  if (!IsName(c.name)) Fail(Quote(c.name) + " is not a valid interface name");
}

void ScriptParser::Impl::Refusals(const std::string& list, bool noneAllowed, Command& c) {
  c.refuseGiven = true;
  if (noneAllowed && list == kNone) return;
  // An empty list is not the same as none: Split gives one empty part, which matches no interface
  // and fails.
  for (const std::string& r : Split(list, ',')) {
    const auto* known = std::find_if(std::begin(kRefusable), std::end(kRefusable),
                                     [&](const RefusableInterface& i) { return i.word == r; });
    if (known == std::end(kRefusable)) {
      // Joins the known words for the message as "a, b or c", taking them from kRefusable so that
      // the text follows the table.
      std::string words;
      for (const RefusableInterface& i : kRefusable)
        words.append(words.empty() ? "" : &i == std::end(kRefusable) - 1 ? " or " : ", ").append(i.word);
      Fail("cannot refuse " + Quote(r) + " (" + words + (noneAllowed ? "; or none)" : ")"));
    }
    // Keeps the words as written, in order and with repetitions, while the mask holds one bit for
    // each interface however often it is named.
    c.refuse.push_back(r);
    c.refused |= Bit(known->which);
  }
}

void ScriptParser::Impl::FillNode(Words& words, Command& c) {
  // Declaring comes first, so from here on the node's own name is found in the table.
  c.id = Declare(c.name, Kind::Node);
  c.icon = words.keys["icon"];
  if (!IsName(c.icon)) Fail(Quote(c.icon) + " is not a valid icon name");
  if (words.keys.count("in")) c.containerId = UseOrNone(words.keys["in"], Kind::Container, c.container);
  if (words.keys.count("object")) c.objectId = UseOrNone(words.keys["object"], Kind::Component, c.object);
  if (words.keys.count("parent")) {
    const std::string& parent = words.keys["parent"];
    // Needed because Use would accept the name: it was declared on this very line, and Use refuses
    // only later ones.
    if (parent == c.name) Fail("node " + Quote(c.name) + " cannot be its own parent");
    c.parentId = UseOrNone(parent, Kind::Node, c.parent);
  }
}

// Each word after the window is an object, optionally followed by ':' and up to four integers, as
// in "part:255,0,0". Fewer values are accepted, and the numbers are limited only by the range of
// int.
void ScriptParser::Impl::FillColor(Words& words, Command& c) {
  c.id = Use(c.name, Kind::Window);
  // A null list differs from an empty one: "color w" without objects gives an empty list with
  // nullList untouched.
  if (auto it = words.keys.find("list"); it != words.keys.end()) {
    if (it->second != kNull) Fail("'list=' of 'color' can only be null");
    if (words.positional.size() > 1) Fail("a null list has no objects: unexpected " + Quote(words.positional[1]));
    c.nullList = true;
    return;
  }
  // The window is the first word, and Check requires it, so the subtraction cannot go below zero.
  c.colors.reserve(words.positional.size() - 1);
  for (std::size_t i = 1; i < words.positional.size(); ++i) {
    std::string_view word = words.positional[i];
    std::size_t colon = word.find(':');
    ColorItem item;
    // Without a colon, find returns npos and substr takes the whole word. For null the item keeps
    // its default id.
    if (const std::string object(word.substr(0, colon)); object != kNull) item.id = Use(object, Kind::Component);
    if (colon != std::string_view::npos) {
      std::string_view values = word.substr(colon + 1);
      if (values.empty()) Fail("missing values after " + Quote(word));
      // Counting the commas first refuses an overlong list before its values are parsed: "255,0,0"
      // has two commas and so three values.
      const auto count = static_cast<std::size_t>(std::count(values.begin(), values.end(), ',')) + 1;
      if (count > 4) Fail(Quote(word) + " has more than four values (red, green, blue, T)");
      // The <= lets a trailing comma be noticed: for "1,2," start reaches 4, the size, and
      // ParseInt fails on the empty rest. For "1,2" start moves from 2 to 4, past the size of 3,
      // and the loop ends.
      for (std::size_t start = 0; start <= values.size();) {
        std::size_t end = std::min(values.find(',', start), values.size());
        item.values.push_back(ParseInt(values.substr(start, end - start)));
        start = end + 1;
      }
    }
    c.colors.push_back(item);
  }
}

// With neither key, via keeps its default and the lists stay as they were. With list= or single=,
// names and ids are filled side by side, and a null component has kNoName as its id.
void ScriptParser::Impl::FillDisplay(Words& words, Command& c) {
  c.id = Use(c.name, Kind::Node);
  bool list = words.keys.count("list") != 0;
  bool single = words.keys.count("single") != 0;
  if (list && single) Fail("'display' takes list= or single=, not both");
  if (list) {
    c.via = DisplayVia::List;
    Objects(words.keys["list"], Kind::Component, true, c.names, c.ids);
  } else if (single) {
    c.via = DisplayVia::Single;
    const std::string& one = words.keys["single"];
    c.names = {one};
    // The word none has no special meaning here; it goes to Use and fails, because Declare never
    // lets it become a name.
    c.ids = {one == kNull ? kNoName : Use(one, Kind::Component)};
  }
}

void ScriptParser::Impl::FillWrite(Words& words, Command& c) {
  Objects(c.name, Kind::Component, true, c.names, c.ids);
  // The word none gives no texts at all, whereas an empty value gives one empty text. Empty texts
  // between commas are kept, unlike in Objects.
  auto texts = [](const std::string& value) { return value == kNone ? std::vector<std::string>{} : Split(value, ','); };
  c.users = texts(words.keys["users"]);
  c.statuses = texts(words.keys["statuses"]);
  // Only write-or-reset takes set=, and its form requires it; for write the field keeps its
  // default.
  if (c.verb == Verb::WriteOrReset) {
    const std::string& set = words.keys["set"];
    if (set != "0" && set != "1") Fail("'set=" + set + "' must be 0 or 1");
    c.set = set == "1" ? 1 : 0;
  }
}

// All kinds share one table, so a window and a node cannot have the same name. The reserved words
// are refused because list and key values give them a meaning of their own.
NameId ScriptParser::Impl::Declare(const std::string& name, Kind kind) {
  if (name == kNone || name == kNull) Fail(Quote(name) + " is a reserved word, not a name");
  if (!IsName(name)) Fail(Quote(name) + " is not a valid name (letters, digits, '_', '-', '.')");
  NameId known = table_.Find(name);
  if (mode_ == Mode::Replay) {
    // The table was filled from this very script: the declaration is there.
    if (known == kNoName || table_.Line(known) != line_ || table_.Kind(known) != kind)
      Fail("the script changed after it was checked: " + Quote(name) + " is not declared here");
    // Returning the existing id gives the replayed commands the same ids as those of the first
    // pass.
    return known;
  }
  if (known != kNoName) Fail(Quote(name) + " is already declared (line " + std::to_string(table_.Line(known)) + ")");
  return table_.Add(name, kind, line_);
}

// A name must be declared on this line or an earlier one, and with the kind asked for. A wrong
// kind gets its own message, since the name itself is known.
NameId ScriptParser::Impl::Use(const std::string& name, Kind kind) const {
  NameId id = table_.Find(name);
  // Replaying, the table also holds the names declared further down.
  if (id == kNoName || table_.Line(id) > line_) Fail("unknown " + std::string(KindName(kind)) + " " + Quote(name));
  if (table_.Kind(id) != kind) Fail(Quote(name) + " is a " + KindName(table_.Kind(id)) + ", not a " + KindName(kind));
  return id;
}

// kept is written only once the name has been found, so it is empty or holds a declared name. The
// null word is not accepted and fails in Use.
NameId ScriptParser::Impl::UseOrNone(const std::string& name, Kind kind, std::string& kept) const {
  if (name == kNone) {
    kept.clear();
    return kNoName;
  }
  NameId id = Use(name, kind);
  kept = name;
  return id;
}

// Fills names and ids in step, so that ids[i] belongs to names[i]; none leaves both empty.
void ScriptParser::Impl::Objects(const std::string& list, Kind kind, bool allowNull, std::vector<std::string>& names,
                                 std::vector<NameId>& ids) const {
  names.clear();
  ids.clear();
  if (list == kNone) return;
  names = Split(list, ',');
  ids.reserve(names.size());
  for (const std::string& n : names) {
    // Catches "a,,b", a trailing comma and an empty list value, which Split returns as empty
    // parts.
    if (n.empty()) Fail("empty name in the list " + Quote(list));
    // A null keeps its position as kNoName, so "a,null,b" gives three ids. Where null is not
    // allowed it reaches Use and fails there as an unknown name.
    ids.push_back(allowNull && n == kNull ? kNoName : Use(n, kind));
  }
}

}  // namespace vek_sandbox
