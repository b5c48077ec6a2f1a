#include "SandboxScript.h"

#include <charconv>
#include <initializer_list>
#include <map>
#include <utility>

namespace vek_sandbox {
namespace {

enum class Kind { Window, Component, Container, Node };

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

// What a verb takes: its required words (described for the error message),
// whether more words may follow, and its keys.
struct VerbForm {
  std::string_view word;
  Verb verb;
  std::vector<std::string_view> required;
  bool variadic;  // further words allowed (color's objects, setenv's value)
  std::vector<std::string_view> keys;
  std::vector<std::string_view> requiredKeys;
};

const std::vector<VerbForm>& Verbs() {
  static const std::vector<VerbForm> verbs = {
      {"layout", Verb::Layout, {"none or new"}, false, {}, {}},
      {"open", Verb::Open, {"a window name"}, false, {"refuse"}, {}},
      {"close", Verb::Close, {"a window name"}, false, {}, {}},
      {"focus", Verb::Focus, {"a window name or none"}, false, {}, {}},
      {"register", Verb::Register, {"a window name"}, false, {}, {}},
      {"unregister", Verb::Unregister, {"a window name"}, false, {}, {}},
      {"component", Verb::Component, {"a component name"}, false, {"plm", "redraw", "resolvable"}, {}},
      {"unload", Verb::Unload, {"a component name"}, false, {}, {}},
      {"container", Verb::Container, {"a container name"}, false, {"in"}, {}},
      {"node", Verb::Node, {"a node name"}, false, {"icon", "in", "object", "parent"}, {"icon"}},
      {"color", Verb::Color, {"a window name"}, true, {"list"}, {}},
      {"reset", Verb::Reset, {"a window name"}, false, {}, {}},
      {"draw", Verb::Draw, {"a window name"}, false, {}, {}},
      {"display", Verb::Display, {"a node name"}, false, {"list", "single"}, {}},
      {"lock", Verb::Lock, {"a list of components"}, false, {"by"}, {"by"}},
      {"unlock", Verb::Unlock, {"a list of components"}, false, {"by"}, {"by"}},
      {"redeliver", Verb::Redeliver, {}, false, {}, {}},
      {"refresh", Verb::Refresh, {"a list of components"}, false, {}, {}},
      {"end-transaction", Verb::EndTransaction, {}, false, {}, {}},
      {"read", Verb::Read, {"a component name or null"}, false, {}, {}},
      {"write", Verb::Write, {"a list of components"}, false, {"users", "statuses"}, {"users", "statuses"}},
      {"write-or-reset",
       Verb::WriteOrReset,
       {"a list of components"},
       false,
       {"users", "statuses", "set"},
       {"users", "statuses", "set"}},
      {"setenv", Verb::SetEnv, {"a variable name"}, true, {}, {}},
      {"activate", Verb::Activate, {"a quadrant name", "a full quadrant identifier"}, false, {}, {}},
      {"refresh-compass", Verb::RefreshCompass, {"a full quadrant identifier"}, false, {}, {}},
      {"late-type", Verb::LateType, {"a late type name"}, false, {"rendering"}, {}},
      {"check-type", Verb::CheckType, {"a late type name"}, false, {}, {}},
      {"exit", Verb::Exit, {}, false, {}, {}},
  };
  return verbs;
}

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

// Built by appending: GCC 12 warns wrongly (-Wrestrict) about "'" + string at -O2.
std::string Quote(std::string_view s) {
  std::string q(1, '\'');
  q.append(s);
  q += '\'';
  return q;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

int ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) Fail(Quote(text) + " is not a number");
  return value;
}

bool ParseYesNo(std::string_view key, std::string_view text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  Fail(Quote(std::string(key) + "=" + std::string(text)) + " must be yes or no");
}

// The words of one line: positional words in order, keys by name.
struct Words {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> keys;
};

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

class ScriptParser {
public:
  ParseResult Run(std::string_view text, const std::string& fileName);

private:
  struct Declaration {
    Kind kind;
    int line;
  };

  Command ParseLine(int line, std::string_view raw);
  void Check(const VerbForm& form, const Words& words, Command& c);
  void Fill(const VerbForm& form, Words& words, Command& c);
  void FillNode(Words& words, Command& c);
  void FillColor(const Words& words, Command& c);
  void FillDisplay(Words& words, Command& c);
  void FillWrite(Words& words, Command& c);

  void Declare(const std::string& name, Kind kind);
  void Use(const std::string& name, Kind kind) const;
  std::string UseOrNone(const std::string& name, Kind kind) const;
  std::vector<std::string> Objects(const std::string& list, Kind kind, bool allowNull) const;

  std::map<std::string, Declaration, std::less<>> names_;
  int line_ = 0;
  int exitLine_ = 0;
};

ParseResult ScriptParser::Run(std::string_view text, const std::string& fileName) {
  ParseResult result;
  int line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    ++line;
    try {
      result.commands.push_back(ParseLine(line, raw));
    } catch (const Failure& f) {
      result.commands.clear();
      result.error = ParseError{fileName, line, f.message};
      return result;
    }
  }
  return result;
}

Command ScriptParser::ParseLine(int line, std::string_view raw) {
  line_ = line;
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  for (char c : raw)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) Fail("unexpected control character");
  Command c;
  c.line = line;
  std::string_view trimmed = Trim(raw);
  c.text = std::string(trimmed);
  if (trimmed.empty()) return c;
  if (trimmed.front() == '#') {
    c.verb = Verb::Comment;
    return c;
  }
  if (exitLine_) Fail("nothing can run after 'exit' (line " + std::to_string(exitLine_) + ")");
  Words words = Tokenize(trimmed);
  if (words.positional.empty()) Fail("a line must start with a command, not " + Quote(trimmed));
  std::string verb = words.positional.front();
  words.positional.erase(words.positional.begin());
  for (const VerbForm& form : Verbs())
    if (form.word == verb) {
      c.verb = form.verb;
      Check(form, words, c);
      Fill(form, words, c);
      if (c.verb == Verb::Exit) exitLine_ = line;
      return c;
    }
  Fail("unknown command " + Quote(verb));
}

void ScriptParser::Check(const VerbForm& form, const Words& words, Command&) {
  const std::string verb(form.word);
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

void ScriptParser::Fill(const VerbForm& form, Words& words, Command& c) {
  auto& pos = words.positional;
  if (!pos.empty()) c.name = pos[0];
  switch (c.verb) {
    case Verb::Layout:
      if (c.name != kNone && c.name != "new") Fail("'layout' needs none or new, not " + Quote(c.name));
      break;
    case Verb::Open: {
      auto it = names_.find(c.name);
      if (it == names_.end())
        Declare(c.name, Kind::Window);
      else
        Use(c.name, Kind::Window);
      if (words.keys.count("refuse")) {
        for (const std::string& r : Split(words.keys["refuse"], ',')) {
          if (r != "access" && r != "behavior" && r != "customization")
            Fail("cannot refuse " + Quote(r) + " (access, behavior or customization)");
          c.refuse.push_back(r);
        }
      }
      break;
    }
    case Verb::Close:
    case Verb::Register:
    case Verb::Unregister:
    case Verb::Reset:
    case Verb::Draw:
      Use(c.name, Kind::Window);
      break;
    case Verb::Focus:
      c.name = UseOrNone(c.name, Kind::Window);
      break;
    case Verb::Component:
      Declare(c.name, Kind::Component);
      if (words.keys.count("plm")) {
        c.plm = words.keys["plm"];
        if (!IsName(c.plm)) Fail(Quote(c.plm) + " is not a valid PLM identity");
      }
      if (words.keys.count("redraw")) c.redraw = ParseYesNo("redraw", words.keys["redraw"]);
      if (words.keys.count("resolvable")) c.resolvable = ParseYesNo("resolvable", words.keys["resolvable"]);
      break;
    case Verb::Unload:
      Use(c.name, Kind::Component);
      break;
    case Verb::Container:
      Declare(c.name, Kind::Container);
      if (words.keys.count("in")) c.names = Objects(words.keys["in"], Kind::Window, false);
      break;
    case Verb::Node:
      FillNode(words, c);
      break;
    case Verb::Color:
      FillColor(words, c);
      break;
    case Verb::Display:
      FillDisplay(words, c);
      break;
    case Verb::Lock:
    case Verb::Unlock:
      c.names = Objects(c.name, Kind::Component, true);
      c.user = words.keys["by"];
      break;
    case Verb::Refresh:
      c.names = Objects(c.name, Kind::Component, true);
      break;
    case Verb::Read:
      if (c.name != kNull) Use(c.name, Kind::Component);
      break;
    case Verb::Write:
    case Verb::WriteOrReset:
      FillWrite(words, c);
      break;
    case Verb::SetEnv:
      if (pos.size() > 2) Fail("'setenv': unexpected " + Quote(pos[2]));
      if (c.name.empty() || (c.name[0] >= '0' && c.name[0] <= '9') || !IsName(c.name) ||
          c.name.find_first_of("-.") != std::string::npos)
        Fail(Quote(c.name) + " is not a valid variable name");
      c.hasValue = pos.size() == 2;
      if (c.hasValue) c.value = pos[1];
      break;
    case Verb::Activate:
      c.value = pos[1];
      break;
    case Verb::LateType:
      if (words.keys.count("rendering")) c.rendering = ParseYesNo("rendering", words.keys["rendering"]);
      [[fallthrough]];
    case Verb::CheckType:
      if (!IsName(c.name)) Fail(Quote(c.name) + " is not a valid late type name");
      break;
    default:
      break;
  }
  (void)form;
}

void ScriptParser::FillNode(Words& words, Command& c) {
  Declare(c.name, Kind::Node);
  c.icon = words.keys["icon"];
  if (!IsName(c.icon)) Fail(Quote(c.icon) + " is not a valid icon name");
  if (words.keys.count("in")) c.container = UseOrNone(words.keys["in"], Kind::Container);
  if (words.keys.count("object")) c.object = UseOrNone(words.keys["object"], Kind::Component);
  if (words.keys.count("parent")) {
    c.parent = words.keys["parent"];
    if (c.parent == c.name) Fail("node " + Quote(c.name) + " cannot be its own parent");
    c.parent = UseOrNone(c.parent, Kind::Node);
  }
}

void ScriptParser::FillColor(const Words& words, Command& c) {
  Use(c.name, Kind::Window);
  if (auto it = words.keys.find("list"); it != words.keys.end()) {
    if (it->second != kNull) Fail("'list=' of 'color' can only be null");
    if (words.positional.size() > 1) Fail("a null list has no objects: unexpected " + Quote(words.positional[1]));
    c.nullList = true;
    return;
  }
  for (std::size_t i = 1; i < words.positional.size(); ++i) {
    const std::string& word = words.positional[i];
    std::size_t colon = word.find(':');
    ColorItem item;
    item.object = word.substr(0, colon);
    if (item.object != kNull) Use(item.object, Kind::Component);
    if (colon != std::string::npos) {
      std::string values = word.substr(colon + 1);
      if (values.empty()) Fail("missing values after " + Quote(word));
      for (const std::string& v : Split(values, ',')) item.values.push_back(ParseInt(v));
      if (item.values.size() > 4) Fail(Quote(word) + " has more than four values (red, green, blue, T)");
    }
    c.colors.push_back(std::move(item));
  }
}

void ScriptParser::FillDisplay(Words& words, Command& c) {
  Use(c.name, Kind::Node);
  bool list = words.keys.count("list") != 0;
  bool single = words.keys.count("single") != 0;
  if (list && single) Fail("'display' takes list= or single=, not both");
  if (list) {
    c.via = DisplayVia::List;
    c.names = Objects(words.keys["list"], Kind::Component, true);
  } else if (single) {
    c.via = DisplayVia::Single;
    const std::string& one = words.keys["single"];
    if (one != kNull) Use(one, Kind::Component);
    c.names = {one};
  }
}

void ScriptParser::FillWrite(Words& words, Command& c) {
  c.names = Objects(c.name, Kind::Component, true);
  auto texts = [](const std::string& value) { return value == kNone ? std::vector<std::string>{} : Split(value, ','); };
  c.users = texts(words.keys["users"]);
  c.statuses = texts(words.keys["statuses"]);
  if (c.verb == Verb::WriteOrReset) {
    const std::string& set = words.keys["set"];
    if (set != "0" && set != "1") Fail("'set=" + set + "' must be 0 or 1");
    c.set = set == "1" ? 1 : 0;
  }
}

void ScriptParser::Declare(const std::string& name, Kind kind) {
  if (name == kNone || name == kNull) Fail(Quote(name) + " is a reserved word, not a name");
  if (!IsName(name)) Fail(Quote(name) + " is not a valid name (letters, digits, '_', '-', '.')");
  auto [it, added] = names_.emplace(name, Declaration{kind, line_});
  if (!added) Fail(Quote(name) + " is already declared (line " + std::to_string(it->second.line) + ")");
}

void ScriptParser::Use(const std::string& name, Kind kind) const {
  auto it = names_.find(name);
  if (it == names_.end()) Fail("unknown " + std::string(KindName(kind)) + " " + Quote(name));
  if (it->second.kind != kind) Fail(Quote(name) + " is a " + KindName(it->second.kind) + ", not a " + KindName(kind));
}

std::string ScriptParser::UseOrNone(const std::string& name, Kind kind) const {
  if (name == kNone) return "";
  Use(name, kind);
  return name;
}

std::vector<std::string> ScriptParser::Objects(const std::string& list, Kind kind, bool allowNull) const {
  if (list == kNone) return {};
  std::vector<std::string> names = Split(list, ',');
  for (const std::string& n : names) {
    if (n.empty()) Fail("empty name in the list " + Quote(list));
    if (allowNull && n == kNull) continue;
    Use(n, kind);
  }
  return names;
}

}  // namespace

ParseResult ParseScript(std::string_view text, const std::string& fileName) {
  return ScriptParser().Run(text, fileName);
}

}  // namespace vek_sandbox
