// The script parser on its own: what it makes of good lines, and the one
// FILE:LINE: message it gives for bad ones.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SandboxScript.h"

namespace vek_sandbox {
namespace {

const char* const kPrelude =
    "component a plm=P-1\n"
    "component b redraw=no resolvable=no\n"
    "open W\n"
    "container c in=W\n"
    "node n in=c object=a icon=I_Part\n";

// Parses the prelude plus the body and expects no error. The check is an EXPECT because
// googletest's fatal ASSERT macros need a function that returns void. The streamed ToString() is
// evaluated just when the check fails, which is when there is an error to read.
std::vector<Command> Parse(const std::string& body) {
  ParseResult r = ParseScript(std::string(kPrelude) + body, "t.vek");
  EXPECT_FALSE(r.error) << r.error->ToString();
  return r.commands;
}

TEST(SandboxScript, DeclarationsCarryTheirKeys) {
  auto cs = Parse("node m in=none object=none icon=I_X parent=n\nopen V refuse=access,customization\n");
  // Component a gives a plm key but no redraw key, so the true expected for its redraw is the
  // default; component b turns both of its flags off.
  EXPECT_EQ(cs[0].plm, "P-1");
  EXPECT_TRUE(cs[0].redraw);
  EXPECT_FALSE(cs[1].redraw);
  EXPECT_FALSE(cs[1].resolvable);
  EXPECT_EQ(cs[3].names, std::vector<std::string>{"W"});
  EXPECT_EQ(cs[4].container, "c");
  // The word none in in= and object= is turned into an empty string, so later code tests for
  // emptiness and not for the word.
  EXPECT_EQ(cs[5].container, "");
  EXPECT_EQ(cs[5].object, "");
  EXPECT_EQ(cs[5].parent, "n");
  EXPECT_EQ(cs[6].refuse, (std::vector<std::string>{"access", "customization"}));
}

TEST(SandboxScript, ColorObjectsAddOnlyTheValuesTheyGive) {
  // Three forms of the same command: objects with four, one and no values at command 5, an
  // explicit null list at 6, and no objects at all at 7. The last two must stay apart: both have
  // no objects, but nullList is set just for list=null.
  auto cs = Parse("color W a:1,-2,300,4 null:5 b\ncolor W list=null\ncolor W\n");
  const Command& c = cs[5];
  ASSERT_EQ(c.colors.size(), 3u);
  // Values are kept as written, neither clamped to a colour's range nor padded to four: -2 and 300
  // pass through, and "null:5" further down yields a list of one.
  EXPECT_EQ(c.colors[0].values.ToVector(), (std::vector<int>{1, -2, 300, 4}));
  // The objects by their declarations' ids: a, null, b.
  EXPECT_EQ(c.colors[0].id, cs[0].id);
  EXPECT_EQ(c.colors[1].id, kNoName);
  EXPECT_EQ(c.colors[2].id, cs[1].id);
  EXPECT_EQ(c.colors[1].values.ToVector(), std::vector<int>{5});
  EXPECT_TRUE(c.colors[2].values.empty());
  EXPECT_TRUE(cs[6].nullList);
  EXPECT_FALSE(cs[7].nullList);
  EXPECT_TRUE(cs[7].colors.empty());
}

TEST(SandboxScript, DisplayAndCacheListsKeepNullsAndEmptyTexts) {
  // The lines become commands 5 to 13 in order. In a list, null is kept as the name "null", while
  // none gives an empty list. Texts may be empty where names may not: "users=u," yields "u" and
  // "", but "a,,b" as a list of names is refused in the test of bad lines.
  auto cs = Parse(
      "display n\ndisplay n list=b,null\ndisplay n list=none\ndisplay n single=null\n"
      "write a,null users=u, statuses=none\nwrite-or-reset none users=x statuses=y set=0\n"
      "setenv X\nsetenv Y 1\nactivate North Q_North_1 # trailing comment\n");
  EXPECT_EQ(cs[5].via, DisplayVia::Default);
  EXPECT_EQ(cs[6].names, (std::vector<std::string>{"b", "null"}));
  EXPECT_EQ(cs[7].via, DisplayVia::List);
  EXPECT_TRUE(cs[7].names.empty());
  EXPECT_EQ(cs[8].names, std::vector<std::string>{"null"});
  EXPECT_EQ(cs[9].names, (std::vector<std::string>{"a", "null"}));
  EXPECT_EQ(cs[9].users, (std::vector<std::string>{"u", ""}));
  EXPECT_TRUE(cs[9].statuses.empty());
  EXPECT_EQ(cs[10].set, 0);
  EXPECT_TRUE(cs[10].names.empty());
  EXPECT_FALSE(cs[11].hasValue);
  EXPECT_EQ(cs[12].value, "1");
  EXPECT_EQ(cs[13].value, "Q_North_1");
  // The text keeps the line with its trailing comment, although the value parsed from that line
  // stops before it.
  EXPECT_EQ(cs[13].text, "activate North Q_North_1 # trailing comment");
}

// The memory and raise commands: what each makes of the module's
// allocations, and which host call raises.
TEST(SandboxScript, MemoryAndRaiseCarryTheirCounts) {
  // No prelude here, as these commands name no declared object, so the indices start at 0.
  ParseResult r =
      ParseScript("memory fail-from=3\nmemory fail-next=2\nmemory fail-for=1\nmemory ok\nraise at=7\n", "t");
  ASSERT_FALSE(r.error) << r.error->ToString();
  const std::vector<Command>& cs = r.commands;
  ASSERT_EQ(cs.size(), 5u);
  // Same order as the first four script lines. "memory ok" has no count of its own and must report
  // 0; the fifth command, raise, is checked apart after the loop.
  const std::pair<MemoryFault, long> expected[] = {
      {MemoryFault::FailFrom, 3}, {MemoryFault::FailNext, 2}, {MemoryFault::FailFor, 1}, {MemoryFault::Ok, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cs[i].verb, Verb::Memory);
    EXPECT_EQ(cs[i].memory, expected[i].first) << i;
    EXPECT_EQ(cs[i].count, expected[i].second) << i;
  }
  EXPECT_EQ(cs[4].verb, Verb::Raise);
  EXPECT_EQ(cs[4].count, 7);
}

TEST(SandboxScript, CommentsBlanksAndLineEndsAreKept) {
  // Comments and blank lines become commands too, so four lines give four commands. The carriage
  // returns and outer spaces are dropped from the text, and the last line counts although no line
  // end closes it.
  ParseResult r = ParseScript("# one\r\n\r\n  open W  \r\n# after", "t.vek");
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.commands.size(), 4u);
  EXPECT_EQ(r.commands[0].verb, Verb::Comment);
  EXPECT_EQ(r.commands[0].text, "# one");
  EXPECT_EQ(r.commands[1].verb, Verb::Blank);
  EXPECT_EQ(r.commands[2].verb, Verb::Open);
  EXPECT_EQ(r.commands[2].text, "open W");
  EXPECT_EQ(r.commands[3].line, 4);
}

TEST(SandboxScript, AByteOrderMarkStartingTheScriptIsSkipped) {
  // The mark must not become part of the first word or of the text. On a later line the same three
  // bytes are taken as part of the command word, which the test of bad lines checks.
  ParseResult r = ParseScript("\xEF\xBB\xBFopen W\n", "t.vek");
  ASSERT_FALSE(r.error) << r.error->ToString();
  EXPECT_EQ(r.commands[0].verb, Verb::Open);
  EXPECT_EQ(r.commands[0].text, "open W");
}

// The host's answers: a code by name or number for every call that reads
// one, and what is not given stays unset.
TEST(SandboxScript, HostAnswersTakeCodesByNameOrNumber) {
  // These seven lines become commands 5 to 11.
  auto cs = Parse(
      "answers W access=S_FALSE customization=-1\n"
      "component-answers a redraw=E_UNEXPECTED identificator=0x80004002\n"
      "host event-manager-result=INT_MIN space-result=E_FAIL space-with-failure=yes resolve-result=INT_MAX\n"
      "host space=no\n"
      "lock a by=u list-result=S_FALSE class=derived\nunlock a by=u\nhost-service\n");
  const Command& answers = cs[5];
  // queryResults has a slot for each interface: access fills slot 0 and customization slot 2. Slot
  // 1 stays nullopt, which differs from an answer of 0 given in the script.
  EXPECT_EQ(answers.queryResults[0], std::optional<long>(1));
  EXPECT_EQ(answers.queryResults[1], std::nullopt);
  EXPECT_EQ(answers.queryResults[2], std::optional<long>(-1));
  EXPECT_FALSE(answers.refuseGiven);
  EXPECT_FALSE(answers.updateGiven);
  const Command& component = cs[6];
  EXPECT_EQ(component.verb, Verb::ComponentAnswers);
  EXPECT_EQ(component.id, cs[0].id);
  // The cast to int gives the code its sign before it widens to long. For example 0x80004002 is
  // 2147500034 unsigned but -2147467262 as an int; without the cast, a 64-bit long would hold the
  // positive number and the comparison would fail.
  EXPECT_EQ(component.redrawQuery, std::optional<long>(static_cast<int>(0x8000FFFFu)));
  EXPECT_EQ(component.componentQuery, std::nullopt);
  EXPECT_EQ(component.identificatorResult, std::optional<long>(static_cast<int>(0x80004002u)));
  const Command& host = cs[7];
  // INT_MIN is written as a subtraction because 2147483648 does not fit a 32-bit long.
  EXPECT_EQ(host.eventManagerResult, std::optional<long>(-2147483647L - 1));
  EXPECT_EQ(host.spaceResult, std::optional<long>(static_cast<int>(0x80004005u)));
  EXPECT_EQ(host.spaceWithFailure, 1);
  EXPECT_EQ(host.resolveResult, std::optional<long>(2147483647L));
  // For yes/no keys -1 means not given and 1 means yes. Giving event-manager-result leaves
  // eventManager itself unset.
  EXPECT_EQ(host.eventManager, -1);
  // The second host line carries just its own key: nothing set by the host line before it is
  // repeated in this command.
  EXPECT_EQ(cs[8].spaceResult, std::nullopt);
  EXPECT_EQ(cs[8].spaceWithFailure, -1);
  EXPECT_EQ(cs[9].listResult, 1);
  EXPECT_TRUE(cs[9].derived);
  EXPECT_FALSE(cs[10].derived);
  EXPECT_EQ(cs[10].listResult, 0);
  EXPECT_EQ(cs[11].verb, Verb::HostService);
}

TEST(SandboxScript, BadLinesGiveFileLineAndMessage) {
  struct Case {
    const char* body;
    const char* message;  // the line is the first one after the prelude (6)
  };
  // Each body is parsed in a fresh script after the prelude, so a name declared by one case is
  // unknown to the next. The messages are compared whole, so a change of wording in the parser
  // must be made here too. Limits are tried from both sides: 2147483647 and -2147483648 pass in
  // the case that ends in 12x, while one step beyond either is out of range.
  const Case cases[] = {
      {"frobnicate W", "unknown command 'frobnicate'"},
      {"open", "'open' needs a window name"},
      {"activate North", "'activate' needs a full quadrant identifier"},
      {"draw W extra", "'draw': unexpected 'extra'"},
      {"node m in=c", "'node' needs icon=..."},
      {"open W size=3", "'open' takes no key 'size'"},
      {"component z plm=A plm=B", "key 'plm' is given twice"},
      {"open W =x", "'=x' has no key before '='"},
      {"x=1", "a line must start with a command, not 'x=1'"},
      {"draw V", "unknown window 'V'"},
      {"draw a", "'a' is a component, not a window"},
      {"component a", "'a' is already declared (line 1)"},
      {"component none", "'none' is a reserved word, not a name"},
      {"component a/b", "'a/b' is not a valid name (letters, digits, '_', '-', '.')"},
      {"color W a:", "missing values after 'a:'"},
      {"color W a:1,2,3,4,5", "'a:1,2,3,4,5' has more than four values (red, green, blue, T)"},
      {"color W a:1,,3", "'' is not a number"},
      {"color W a:+1", "'+1' is not a number"},
      {"color W a:2147483648", "'2147483648' is out of range (an int is -2147483648 to 2147483647)"},
      {"color W a:-2147483649", "'-2147483649' is out of range (an int is -2147483648 to 2147483647)"},
      {"color W a:2147483647,-2147483648,12x", "'12x' is not a number"},
      {"color W list=none", "'list=' of 'color' can only be null"},
      {"color W a list=null", "a null list has no objects: unexpected 'a'"},
      {"display n list=a single=b", "'display' takes list= or single=, not both"},
      {"lock a,,b by=u", "empty name in the list 'a,,b'"},
      {"lock a", "'lock' needs by=..."},
      {"write-or-reset a users=u statuses=s set=2", "'set=2' must be 0 or 1"},
      {"component z redraw=maybe", "'redraw=maybe' must be yes or no"},
      {"node m icon=I_X parent=m", "node 'm' cannot be its own parent"},
      {"open V refuse=paint", "cannot refuse 'paint' (access, behavior or customization)"},
      {"layout old", "'layout' needs none or new, not 'old'"},
      {"setenv 1X", "'1X' is not a valid variable name"},
      {"setenv X 1 2", "'setenv': unexpected '2'"},
      {"refresh-compass A B", "'refresh-compass': unexpected 'B'"},
      {"late-type a:b", "'a:b' is not a valid late type name"},
      {"open W\x01", "unexpected control character 0x01 at column 7"},
      {"\xEF\xBB\xBFopen W", "unknown command '\xEF\xBB\xBFopen'"},  // a byte-order mark only starts a script
      {"open\x7fW", "unexpected control character 0x7F at column 5"},
      {"exit\nopen W", "nothing can run after 'exit' (line 6)"},
      {"answers W access=S_MAYBE", "'S_MAYBE' is not a number"},
      {"answers W paint=1", "'answers' takes no key 'paint'"},
      {"component-answers W redraw=1", "'W' is a window, not a component"},
      {"component-answers a", "'component-answers' needs redraw=..., component=... or identificator=..."},
      {"host-service now", "'host-service': unexpected 'now'"},
      {"host resolve-result=0x1FFFFFFFF",
       "'resolve-result=0x1FFFFFFFF' is not a result code (0x and up to 8 hex digits)"},
      {"host space-with-failure=maybe", "'space-with-failure=maybe' must be yes or no"},
      {"lock a by=u class=base", "'class=base' must be class=derived"},
      {"memory", "'memory' needs ok, fail-from=N, fail-next=K or fail-for=K"},
      {"memory later", "'memory' needs ok, fail-from=N, fail-next=K or fail-for=K"},
      {"memory fail-from=1 fail-next=2", "'memory' takes one of ok, fail-from=N, fail-next=K and fail-for=K"},
      {"memory ok fail-for=1", "'memory' takes one of ok, fail-from=N, fail-next=K and fail-for=K"},
      {"memory fail-next=0", "'fail-next=0': the count starts at 1"},
      {"memory fail-for=x", "'x' is not a number"},
      {"memory fail-at=3", "'memory' takes no key 'fail-at'"},
      {"raise", "'raise' needs at=..."},
      {"raise at=0", "'at=0': the host calls are counted from 1"},
  };
  for (const Case& c : cases) {
    ParseResult r = ParseScript(std::string(kPrelude) + c.body, "t.vek");
    ASSERT_TRUE(r.error) << c.body;
    // An error empties the command list, even though the five prelude lines before it were good.
    EXPECT_TRUE(r.commands.empty()) << c.body;
    int line = std::string(c.body).find('\n') == std::string::npos ? 6 : 7;
    EXPECT_EQ(r.error->ToString(), "t.vek:" + std::to_string(line) + ": " + c.message) << c.body;
  }
}

// The sandbox checks a script in a first pass and plays it from a second:
// replayed against the finished table, the lines give the same commands with
// the same ids, and a line that changed in between is refused, not guessed.
TEST(SandboxScript, ReplayingAgainstTheCheckedNamesGivesTheSameCommands) {
  const std::vector<std::string> lines = {"component a",
                                          "open W",
                                          "container c in=W",
                                          "node n in=c object=a icon=I",
                                          "node m in=c icon=I parent=n",
                                          "open W",
                                          "color W a:1,2,3,4 null",
                                          "exit"};
  NameTable names;
  // The checker fills the table as it reads, giving ids by order of declaration from 0: a, W, c,
  // n, m are 0 to 4. The second "open W" reuses a name already declared. Next returns the error,
  // so a false result means the line was good.
  ScriptParser checker("t.vek", names);
  std::vector<Command> checked(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_FALSE(checker.Next(lines[i], checked[i])) << lines[i];
  // The replay gets the same table, now complete, and must take its ids from there instead of
  // adding the names a second time.
  ScriptParser replay("t.vek", names, ScriptParser::Mode::Replay);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Command c;
    ASSERT_FALSE(replay.Next(lines[i], c)) << lines[i];
    EXPECT_EQ(c.id, checked[i].id) << lines[i];
    EXPECT_EQ(c.ids, checked[i].ids) << lines[i];
    EXPECT_EQ(c.parentId, checked[i].parentId) << lines[i];
    EXPECT_EQ(c.objectId, checked[i].objectId) << lines[i];
  }
  EXPECT_EQ(checked[4].parentId, names.Find("n"));
  EXPECT_EQ(checked[6].colors[1].id, kNoName);
  EXPECT_EQ(names.Name(checked[3].id), "n");

  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  // The table still holds all five names, but each new parser has read no line yet. 'b' is missing
  // from the table, so its declaration shows a changed script; 'a' is there as a component, so
  // drawing it reports the kind, and opening it as a window is again a change.
  const Case changed[] = {
      // A name used above its declaration: the table knows it, the line must not.
      {{"draw W"}, "t.vek:1: unknown window 'W'"},
      {{"component a", "component b"}, "t.vek:2: the script changed after it was checked: 'b' is not declared here"},
      {{"draw a"}, "t.vek:1: 'a' is a component, not a window"},
      {{"open a"}, "t.vek:1: the script changed after it was checked: 'a' is not declared here"},
  };
  for (const Case& c : changed) {
    ScriptParser again("t.vek", names, ScriptParser::Mode::Replay);
    std::optional<ParseError> error;
    Command command;
    // Stops at the first refused line, leaving its error for the checks. In the two-line case
    // "component a" passes and "component b" fails; had every line passed, error would be empty
    // and the assertion below would fail.
    for (const std::string& line : c.lines)
      if ((error = again.Next(line, command))) break;
    ASSERT_TRUE(error) << c.message;
    EXPECT_EQ(error->ToString(), c.message);
  }
}

// Many names: each found again with its kind and line, none confused.
TEST(SandboxScript, TheNameTableKeepsEveryName) {
  NameTable names;
  const int count = 50000;
  // Ids are dense and follow the order of adding, so Add must return i. Kind alternates and the
  // line is i + 1, which makes a mix-up between neighbouring entries visible.
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(
        names.Add(std::string("n").append(std::to_string(i)), i % 2 ? NameKind::Node : NameKind::Component, i + 1), i);
  // Looking up starts after the last Add, so an entry lost or damaged while the table grew would
  // show here.
  for (int i = 0; i < count; ++i) {
    NameId id = names.Find(std::string("n").append(std::to_string(i)));
    ASSERT_EQ(id, i);
    EXPECT_EQ(names.Name(id), std::string("n").append(std::to_string(i)));
    EXPECT_EQ(names.Line(id), i + 1);
    EXPECT_EQ(names.Kind(id), i % 2 ? NameKind::Node : NameKind::Component);
  }
  // Names longer than the chunk that would hold them, first and later.
  NameTable few;
  const std::string long1(3000, 'a'), long2(200000, 'b');
  // The short name goes between the two long ones to show that storing a long name leaves room
  // for, and does not disturb, what follows.
  EXPECT_EQ(few.Add(long1, NameKind::Window, 1), 0);
  EXPECT_EQ(few.Add("w", NameKind::Window, 2), 1);
  EXPECT_EQ(few.Add(long2, NameKind::Window, 3), 2);
  EXPECT_EQ(few.Name(few.Find(long1)), long1);
  EXPECT_EQ(few.Name(few.Find("w")), "w");
  EXPECT_EQ(few.Name(few.Find(long2)), long2);
  // Near misses: "n" is the start of every stored name, "n50000" is one past the last, n49999, and
  // the empty name was not added.
  EXPECT_EQ(names.Find("n"), kNoName);
  EXPECT_EQ(names.Find("n50000"), kNoName);
  EXPECT_EQ(names.Find(""), kNoName);
}

// Any bytes give commands or one error, never a crash: mutations of a good
// script, with bytes of every value.
TEST(SandboxScript, ArbitraryBytesNeverCrash) {
  const std::string seed =
      std::string(kPrelude) + "color W a:1,2,3,4 b:5\ndisplay n list=a,null\nwrite a users=u statuses=true\nexit\n";
  ASSERT_FALSE(ParseScript(seed, "f").error) << "the unchanged script is good";
  // A fixed seed gives the same sequence on every run, so a failing round can be played again.
  std::mt19937 random(20261223);
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size, one past the last byte. That is valid for an insertion at
      // the end; erasing and replacing check for it and leave the text as it is.
      std::size_t at = random() % (text.size() + 1);
      char byte = static_cast<char>(random() % 256);
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, byte);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = byte;
          break;
      }
    }
    ParseResult r = ParseScript(text, "f");
    // Exactly one outcome is accepted: an error with a line counted from 1, a message and no
    // commands, or commands without an error.
    if (r.error) {
      EXPECT_TRUE(r.commands.empty());
      EXPECT_GT(r.error->line, 0);
      EXPECT_FALSE(r.error->message.empty());
    } else {
      EXPECT_FALSE(r.commands.empty());
      // Counted so that a parser refusing every mutation, which would satisfy the branch above,
      // still fails the test at the end.
      ++parsed;
    }
  }
  // Some edits leave a good script (a changed name, a byte in a comment).
  EXPECT_GT(parsed, 10) << "of 3000 mutations, " << parsed << " parsed";
}

}  // namespace
}  // namespace vek_sandbox
