// The sandbox's script language, parsed: text in, commands or one
// "FILE:LINE: message" error out. Pure: no host, no module, no I/O, so a
// fuzzer can drive it directly. The language is described in
// docs/sandbox.md ("The sandbox's script language").
//
// Two ways in:
// - ParseScript: a whole text at once (tests, fuzzers).
// - ScriptParser: line by line, for scripts too large to hold. The sandbox
//   checks every line in a first pass (Mode::Declare fills a NameTable),
//   then reads the script again and plays each line as soon as it is parsed
//   (Mode::Replay resolves names against the finished table). Only the
//   table is kept between the passes, never the lines.
#pragma once

#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NameTable.h"

namespace vek_sandbox {

enum class Verb {
  Comment,  // a line starting with '#': echoed as written
  Blank,
  Layout,            // layout none|new
  Open,              // open W [refuse=access,behavior,customization]
  Close,             // close W
  Focus,             // focus W|none
  Register,          // register W
  Unregister,        // unregister W
  Component,         // component A [plm=ID] [redraw=yes|no] [resolvable=yes|no] [at=far|near]
  Unload,            // unload A
  Load,              // load A
  Container,         // container C [in=W,...]
  Node,              // node N icon=ICON [in=C] [object=A] [parent=P]
  Color,             // color W [OBJ[:R[,G[,B[,T]]]]]... | color W list=null
  Reset,             // reset W
  Draw,              // draw W
  Display,           // display N [list=A,null,...|none] | display N single=A|null
  Lock,              // lock A,... by=U
  Unlock,            // unlock A,... by=U
  Redeliver,         // redeliver
  Refresh,           // refresh A,...
  EndTransaction,    // end-transaction
  Read,              // read A|null
  Write,             // write A,... users=U,... statuses=S,...
  WriteOrReset,      // write-or-reset A,... users=... statuses=... set=0|1
  SetEnv,            // setenv NAME [VALUE]
  UnsetEnv,          // unsetenv NAME
  Activate,          // activate QUADRANT FULLID
  RefreshCompass,    // refresh-compass [FULLID] (none: the empty identifier)
  LateType,          // late-type T [rendering=yes|no]
  CheckType,         // check-type T
  Exit,              // exit
  Answers,           // answers W [refuse=...] [update=CODE] [access=CODE]...
  Host,              // host [event-manager=yes|no] ... [resolve-result=CODE]...
  Reload,            // reload: the module unloaded and loaded again
  Lookup,            // lookup NAME: an interface looked up by name in the dictionary
  ComponentAnswers,  // component-answers A [redraw=CODE] [component=CODE] [identificator=CODE]
  HostService,       // host-service
  Memory,            // memory fail-from=N | fail-next=K | fail-for=K | memory ok
  Raise,             // raise at=N
  // Not a verb: the number of them. A new verb goes above, with a row in the
  // parser's table (SandboxScript.cpp), the driver's (SandboxDriver.cpp) and
  // the models' (ModelCheck.cpp).
  Count,
};

inline constexpr std::size_t kVerbCount = static_cast<std::size_t>(Verb::Count);

// The interfaces a window can be made to refuse (open, answers), with the word
// a script names each by: the one list the parser, the driver and the models
// share (the driver adds each one's IID, in this order).
enum class Refusable : std::uint8_t { Access, Behavior, Customization };
struct RefusableInterface {
  Refusable which;
  std::string_view word;       // in refuse=
  std::string_view interface;  // its name
};
inline constexpr RefusableInterface kRefusable[] = {
    {Refusable::Access, "access", "VEKIGraphContainerAccess"},
    {Refusable::Behavior, "behavior", "VEKIPLMCompassBehaviorMngt"},
    {Refusable::Customization, "customization", "VEKIPLMCompassQuadrantsCustomizationMngt"},
};
// The result codes a script may give by name (any other by number): the
// failures, then the successes. Any negative code is a failure.
struct NamedCode {
  std::string_view name;
  long code;
};
inline constexpr NamedCode kNamedCodes[] = {
    {"E_FAIL", static_cast<long>(static_cast<std::int32_t>(0x80004005U))},
    {"E_NOINTERFACE", static_cast<long>(static_cast<std::int32_t>(0x80004002U))},
    {"E_UNEXPECTED", static_cast<long>(static_cast<std::int32_t>(0x8000FFFFU))},
    {"INT_MIN", static_cast<long>(INT32_MIN)},
    {"S_OK", 0},
    {"S_FALSE", 1},
    {"INT_MAX", static_cast<long>(INT32_MAX)},
};

// A set of refused interfaces: one bit each.
constexpr unsigned Bit(Refusable r) { return 1U << static_cast<unsigned>(r); }

// The name that stands for a null pointer in object lists, and the word for
// "no such thing" (an empty list, no current window, no container).
inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kNone = "none";

// Up to four channel values, kept in place (a colouring may list a great
// many objects).
class ChannelValues {
public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  int operator[](std::size_t i) const { return values_[i]; }
  void push_back(int value) { values_[count_++] = value; }  // at most four
  const int* begin() const { return values_; }
  const int* end() const { return values_ + count_; }
  std::vector<int> ToVector() const { return {begin(), end()}; }

private:
  int values_[4] = {};
  std::uint8_t count_ = 0;
};

// One object of a colouring with the values it adds to the red, green, blue
// and T arrays, in that order: fewer than four make the arrays unequal. The
// object is known by its id alone (its name is in the NameTable): a colouring
// may list a great many objects.
struct ColorItem {
  NameId id = kNoName;  // kNoName for null
  ChannelValues values;
};

enum class DisplayVia { Default, List, Single };

// What a memory command makes of the module's allocations from the next
// command on.
enum class MemoryFault {
  Ok,        // all succeed
  FailFrom,  // the n-th next one and all after it fail
  FailNext,  // the next k fail
  FailFor,   // all fail during the next k commands
};

// A parsed command. Only the fields of its verb are filled.
struct Command {
  Verb verb = Verb::Blank;
  int line = 0;
  std::string text;  // the line as written, without surrounding blanks

  std::string name;   // the command's subject: window, component, node, type, quadrant, variable
  std::string value;  // its second word: layout mode, full identifier, variable value
  bool hasValue = false;
  std::vector<std::string> names;  // object lists; kNull entries are null pointers
  // The declared names above as ids (kNoName for none and for null).
  NameId id = kNoName;                                                   // of name, when it is a declared name
  std::vector<NameId> ids;                                               // of names
  NameId containerId = kNoName, objectId = kNoName, parentId = kNoName;  // node

  // component
  std::string plm;  // empty: no PLM identity
  bool redraw = true;
  bool resolvable = true;
  bool far = false;  // at=far: its address shares its low 32 bits with every other far one's
  // open
  std::vector<std::string> refuse;  // "access", "behavior", "customization"
  unsigned refused = 0;             // the same as a set of Bit(Refusable)
  // node ("" for none)
  std::string container, object, icon, parent;
  // color
  std::vector<ColorItem> colors;
  bool nullList = false;
  // display
  DisplayVia via = DisplayVia::Default;
  // lock, unlock
  std::string user;
  long listResult = 0;   // what the notification's ListObjects answers (negative: it fails)
  bool derived = false;  // class=derived: of a class derived from the lock/unlock notification
  // answers: what is set (refuse above, with refuseGiven)
  bool refuseGiven = false, updateGiven = false;
  long updateResult = 0;  // what UpdateBehavior answers
  // answers: what each query of kRefusable returns (by its order), when given
  std::optional<long> queryResults[std::size(kRefusable)];
  // component-answers: its VEKIRedrawEvent and VEKIPLMComponent queries, its
  // GetIdentificator, when given
  std::optional<long> redrawQuery, componentQuery, identificatorResult;
  // host: the results of GetEventManager, GetResolutionSpace and Resolve,
  // when given; whether a failing GetResolutionSpace hands out the space (-1
  // not given, 0 no, 1 yes)
  std::optional<long> eventManagerResult, spaceResult, resolveResult;
  int spaceWithFailure = -1;
  // host: each -1 when not given, else 0 (no) or 1 (yes)
  int eventManager = -1, refreshEvents = -1, space = -1;
  // write, write-or-reset
  std::vector<std::string> users, statuses;
  int set = 1;
  // late-type
  bool rendering = true;
  // memory (count: n or k), raise (count: the host call that raises)
  MemoryFault memory = MemoryFault::Ok;
  long count = 0;
};

// A result code as the sandbox writes it: 0x and the 32 bits in eight
// hexadecimal digits (0x80004005), the way a script gives one.
std::string HexCode(long code);

struct ParseError {
  std::string file;
  int line = 0;
  std::string message;
  std::string ToString() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct ParseResult {
  std::vector<Command> commands;
  std::optional<ParseError> error;   // set: commands is empty and nothing may run
  std::shared_ptr<NameTable> names;  // the names the commands' ids refer to
};

// Parses a whole script and checks every name (declared before use, declared
// once, of the right kind), so that a bad script is refused before anything
// of it runs.
ParseResult ParseScript(std::string_view text, const std::string& fileName);

// Parses one line after the other (line numbers count from 1). A UTF-8
// byte-order mark at the start of the first line is skipped.
class ScriptParser {
public:
  enum class Mode {
    Declare,  // names are declared into the table as the lines come
    Replay,   // the table is complete: the lines were checked before
  };
  ScriptParser(std::string fileName, NameTable& names, Mode mode = Mode::Declare);
  ~ScriptParser();
  ScriptParser(const ScriptParser&) = delete;
  ScriptParser& operator=(const ScriptParser&) = delete;

  // The next line, without its '\n'. Fills command, or gives the error.
  std::optional<ParseError> Next(std::string_view line, Command& command);
  int Line() const;

private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vek_sandbox
