// The sandbox's script language, parsed: text in, commands or one
// "FILE:LINE: message" error out. Pure: no host, no module, no I/O, so a
// fuzzer can drive it directly. The language is described in
// README.md ("The sandbox's script language").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vek_sandbox {

enum class Verb {
  Comment,  // a line starting with '#': echoed as written
  Blank,
  Layout,          // layout none|new
  Open,            // open W [refuse=access,behavior,customization]
  Close,           // close W
  Focus,           // focus W|none
  Register,        // register W
  Unregister,      // unregister W
  Component,       // component A [plm=ID] [redraw=yes|no] [resolvable=yes|no]
  Unload,          // unload A
  Container,       // container C [in=W,...]
  Node,            // node N icon=ICON [in=C] [object=A] [parent=P]
  Color,           // color W [OBJ[:R[,G[,B[,T]]]]]... | color W list=null
  Reset,           // reset W
  Draw,            // draw W
  Display,         // display N [list=A,null,...|none] | display N single=A|null
  Lock,            // lock A,... by=U
  Unlock,          // unlock A,... by=U
  Redeliver,       // redeliver
  Refresh,         // refresh A,...
  EndTransaction,  // end-transaction
  Read,            // read A|null
  Write,           // write A,... users=U,... statuses=S,...
  WriteOrReset,    // write-or-reset A,... users=... statuses=... set=0|1
  SetEnv,          // setenv NAME [VALUE]
  Activate,        // activate QUADRANT FULLID
  RefreshCompass,  // refresh-compass FULLID
  LateType,        // late-type T [rendering=yes|no]
  CheckType,       // check-type T
  Exit,            // exit
};

// The name that stands for a null pointer in object lists, and the word for
// "no such thing" (an empty list, no current window, no container).
inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kNone = "none";

// One object of a colouring with the values it adds to the red, green, blue
// and T arrays, in that order: fewer than four make the arrays unequal.
struct ColorItem {
  std::string object;  // kNull for a null pointer
  std::vector<int> values;
};

enum class DisplayVia { Default, List, Single };

// A parsed command. Only the fields of its verb are filled.
struct Command {
  Verb verb = Verb::Blank;
  int line = 0;
  std::string text;  // the line as written, without surrounding blanks

  std::string name;   // the command's subject: window, component, node, type, quadrant, variable
  std::string value;  // its second word: layout mode, full identifier, variable value
  bool hasValue = false;
  std::vector<std::string> names;  // object lists; kNull entries are null pointers

  // component
  std::string plm;  // empty: no PLM identity
  bool redraw = true;
  bool resolvable = true;
  // open
  std::vector<std::string> refuse;  // "access", "behavior", "customization"
  // node ("" for none)
  std::string container, object, icon, parent;
  // color
  std::vector<ColorItem> colors;
  bool nullList = false;
  // display
  DisplayVia via = DisplayVia::Default;
  // lock, unlock
  std::string user;
  // write, write-or-reset
  std::vector<std::string> users, statuses;
  int set = 1;
  // late-type
  bool rendering = true;
};

struct ParseError {
  std::string file;
  int line = 0;
  std::string message;
  std::string ToString() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct ParseResult {
  std::vector<Command> commands;
  std::optional<ParseError> error;  // set: commands is empty and nothing may run
};

// Parses a whole script and checks every name (declared before use, declared
// once, of the right kind), so that a bad script is refused before anything
// of it runs.
ParseResult ParseScript(std::string_view text, const std::string& fileName);

}  // namespace vek_sandbox
