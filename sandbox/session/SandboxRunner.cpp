/*
 * Plays commands on the driver and turns the events it sends back into transcript lines and, when
 * a page is given, into page rows. Run echoes a command, lets the models see it, then hands it to
 * the driver, which reports through OnEvent. A drawn tree arrives as a TreeBegin event that fixes
 * the text column in width_, then Row events that pad to it, then TreeEnd. Start comes before the
 * commands and Finish after them. The models and the page are both optional, so their pointers are
 * tested before use.
 */
#include "SandboxRunner.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "HtmlReport.h"
#include "ModelCheck.h"
#include "PaletteModel.h"

namespace vek_sandbox {

namespace {

// Labels of a drawn tree are padded up to this column at most, and indented
// by two columns a level up to kDeepestIndent levels: a draw writes about as
// much as its nodes' names, however deep or wide the tree.
constexpr std::size_t kIconColumn = 48;
constexpr int kDeepestIndent = 16;

// Past the indent limit the depth is spelled out instead: depth 3 gives six spaces and the name,
// depth 20 gives 32 spaces, "(depth 20) " and the name.
std::string Label(int depth, std::string_view name) {
  std::string label(2 * static_cast<std::size_t>(std::min(depth, kDeepestIndent)), ' ');
  if (depth > kDeepestIndent) label.append("(depth ").append(std::to_string(depth)).append(") ");
  return label.append(name);
}

// Works from the name's length alone, so BeginTree can measure a whole tree without building its
// labels. Depth 3 with a five-letter name gives 11.
std::size_t LabelWidth(int depth, std::size_t nameSize) {
  std::size_t width = 2 * static_cast<std::size_t>(std::min(depth, kDeepestIndent)) + nameSize;
  if (depth > kDeepestIndent) width += 8 + std::to_string(depth).size();
  return width;
}

std::string Join(const std::vector<std::string>& items, const char* separator = ",") {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// The prefix includes the opening parenthesis: "SetNodePixmap(A)" with prefix "SetNodePixmap("
// gives "A". Another call, or one without the closing parenthesis, gives nullopt, which Describe
// takes as a sequence it can't shorten.
std::optional<std::string> Argument(const std::string& call, const std::string& prefix) {
  if (call.size() <= prefix.size() || call.compare(0, prefix.size(), prefix) != 0 || call.back() != ')')
    return std::nullopt;
  return call.substr(prefix.size(), call.size() - prefix.size() - 1);
}

// One display in a word: "ICON" for a reset then one icon, "ICON + SECONDARY"
// for the colour path's three calls; any other sequence is shown call by call.
std::string Describe(const std::vector<std::string>& calls) {
  if (calls.empty()) return "no pixmap call";
  if (calls.size() >= 2 && calls.size() <= 3 && calls[0] == "ResetNodePixmaps") {
    auto icon = Argument(calls[1], "SetNodePixmap(");
    if (icon && calls.size() == 2) return *icon;
    auto secondary = calls.size() == 3 ? Argument(calls[2], "SetNodeSecondaryPixmap(") : std::nullopt;
    // The secondary icon is shortened only when its call ends in exactly these arguments, so
    // "B,0,0,1" after icon A reads "A + B". Other values fall through to the full list, where they
    // stay visible.
    const std::string tail = ",0,0,1";
    if (icon && secondary && secondary->size() > tail.size() &&
        secondary->compare(secondary->size() - tail.size(), tail.size(), tail) == 0)
      return *icon + " + " + secondary->substr(0, secondary->size() - tail.size());
  }
  return Join(calls, "; ");
}

}  // namespace

void SandboxRunner::Start() { driver_.Start(*this); }

void SandboxRunner::Run(Command&& c) {
  // Comments and blank lines count too, so the index given to the models is the 0-based position
  // among everything passed to Run.
  ++index_;
  if (c.verb == Verb::Comment || c.verb == Verb::Blank) {
    out_.Verbatim(c.text, c.line);
    return;
  }
  out_.Echo(c.text, c.line);
  if (check_) check_->Before(c, index_ - 1);
  // The swap frees the line's buffer, which clear() need not do. It has to follow the echo and
  // Before, which still get the text; the driver receives the command with its text empty.
  std::string().swap(c.text);
  // Lets BeginTree find the script line while the driver plays. It is reset afterwards because the
  // command belongs to the caller and may not outlive this call.
  command_ = &c;
  driver_.Run(c, *this);
  command_ = nullptr;
  if (check_) {
    check_->Ask(driver_);
    check_->After();
  }
}

void SandboxRunner::Finish() {
  if (check_) {
    // Exited() is read before EndOfScript runs, since that step may itself make the host exit.
    check_->BeforeEnd(driver_.Exited());
    driver_.EndOfScript(*this);
    check_->Ask(driver_);
    check_->After();
  }
  driver_.Finish(*this);
  if (check_) check_->AtFinish();
}

void SandboxRunner::OnEvent(const Event& e) {
  // The models get the event before it is written, so when a Row reaches Explain they have already
  // been given that row.
  if (check_) check_->OnEvent(e);
  switch (e.kind) {
    case EventKind::Note:
    case EventKind::Module:
      out_.Effect(e.text);
      break;
    case EventKind::EndOfScript:
      out_.Echo("exit  (end of script)");
      break;
    case EventKind::Raised:
      out_.Effect(e.text);
      break;
    case EventKind::Result:
      if (e.call == "getCacheValue") {
        // After a success each output is shown, written or untouched; after
        // a failure only an output the call wrote anyway.
        std::string line = e.text + " = " + Transcript::Hex(e.code);
        for (const auto& [output, text] :
             {std::pair{"lockStatus", &e.answer.lockStatus}, std::pair{"lockUser", &e.answer.lockUser}}) {
          if (*text)
            line.append(", ").append(output).append(" \"").append(**text).append("\"");
          else if (e.code >= 0)
            line.append(", ").append(output).append(" untouched");
        }
        out_.Effect(line);
      } else if (e.call == "CheckQuadrantImplementation") {
        out_.Effect(e.text + " = " + std::to_string(e.code));
      } else {
        out_.Effect(e.text + " = " + Transcript::Hex(e.code));
      }
      break;
    case EventKind::NoTreeUpdate:
      out_.Effect(NameOf(e.subject) + " does not answer VEKIPLMCompassTreeUpdate: " + Transcript::Hex(e.code));
      break;
    case EventKind::Pixmaps:
      if (e.pixmaps == PixmapCause::Repaint) {
        out_.Effect("node " + NameOf(e.subject) + ": " + Describe(e.calls), 2);
      } else {
        // An empty list needs its own line, as the loop below would write nothing for it.
        if (e.calls.empty()) out_.Effect("node " + NameOf(e.subject) + ": no pixmap call");
        for (const std::string& call : e.calls) out_.Effect("node " + NameOf(e.subject) + ": " + call);
      }
      break;
    case EventKind::TreeBegin:
      BeginTree(e);
      break;
    case EventKind::Row:
      TreeRowShown(e);
      break;
    case EventKind::TreeEnd:
      if (page_) page_->EndTree();
      break;
    case EventKind::Redraw:
      out_.Effect("redraw " + NameOf(e.subject) +
                  (e.count > 1 ? " (asked " + std::to_string(e.count) + " times)" : ""));
      break;
    case EventKind::Compass:
      for (const std::string& call : e.calls) out_.Effect("compass of " + NameOf(e.subject) + ": " + call);
      break;
    case EventKind::HostChange:
      out_.Effect(e.text + " " + std::to_string(e.code) + " -> " + std::to_string(e.count));
      break;
    case EventKind::HostFault:  // the host printed it as it happened
    case EventKind::References:
    case EventKind::State:
    case EventKind::Layout:  // facts for the models; the notes tell them
    case EventKind::Environment:
    case EventKind::CompassTarget:
    case EventKind::MetaObjectRequested:  // what the module passed; the notes tell what matters
    case EventKind::MetaClassMade:
    case EventKind::CommandMade:
    case EventKind::Faults:
      break;
    case EventKind::LiveLeft:
      if (e.count != 0)
        out_.Verbatim("! " + std::to_string(e.count) +
                      " live component(s) left after the sandbox gave back all it made");
      break;
  }
}

void SandboxRunner::BeginTree(const Event& e) {
  const std::vector<TreeRow>& rows = *e.tree;
  if (rows.empty())
    out_.Effect("tree of " + NameOf(e.subject) + ": no node");
  else
    out_.Effect("tree of " + NameOf(e.subject) + ":");
  width_ = 0;
  // The widest label must be known before the first row is written, hence a pass over the whole
  // tree here. The cap then keeps one very long label from pushing the other rows' text far right.
  for (const TreeRow& r : rows) width_ = std::max(width_, LabelWidth(r.depth, world_.Name(r.node).size()));
  width_ = std::min(width_, kIconColumn);
  if (page_) page_->BeginTree(NameOf(e.subject), e.subject, command_ ? command_->line : 0, rows.size());
}

// From the models: the colouring that gave the node its colour, with the
// values the module had and how the reference colour was chosen; or, for a
// node whose object a colouring holds but that shows its default icon, the
// command that cleared the flag.
void SandboxRunner::Explain(const Event& e, PageExplanation& why) const {
  const NameId object = world_.ObjectOf(e.subject);
  if (!check_ || object == kNoName) return;
  const vek_model::ColoringModel& coloring = check_->Coloring();
  const vek_model::ColoringModel::Choice choice = coloring.ColorChoice(world_.ContainerOf(e.subject), {object});
  int r, g, b;
  const bool showsColor = Transcript::ColorOf(e.icon, r, g, b);
  // position is 1-based and anything below 1 means no colour was chosen; position 3 reads index 2
  // of the record's lists.
  if (showsColor && choice.position > 0) {
    const auto& record = *choice.record;
    const auto at = static_cast<std::size_t>(choice.position - 1);
    why.colored = true;
    why.r = record.red[at];
    why.g = record.green[at];
    why.b = record.blue[at];
    // The transparency list can be shorter than the colour lists, so its length is checked before
    // reading.
    why.hasT = record.transparency.size() > at;
    if (why.hasT) why.t = record.transparency[at];
    why.chosen = vek_model::NearestReference(why.r, why.g, why.b);
    why.distance = vek_model::SquaredDistance(why.r, why.g, why.b, why.chosen);
    // runnerUpDistance starts at 0, which no distance could beat, so the first candidate is taken
    // unconditionally. On a tie the lower position stays: distances 9 and 9 at positions 1 and 2
    // give 1.
    bool first = true;
    for (int i = 0; i < vek_model::kReferenceColorCount; ++i) {
      if (i == why.chosen) continue;
      const unsigned long long d = vek_model::SquaredDistance(why.r, why.g, why.b, i);
      if (first || d < why.runnerUpDistance) {
        why.runnerUp = i;
        why.runnerUpDistance = d;
        first = false;
      }
    }
    why.window = NameOf(record.window);
    why.line = check_->ColoredAt(record.window);
    return;
  }
  // A reason is given only when the cleared flag alone explains the default icon: the record is
  // active and holds the object, yet the flag is off. In other cases why.lost stays empty.
  if (showsColor || !choice.record || !choice.record->active || !choice.record->PositionOf(object) || coloring.Flag())
    return;
  const ModelCheck::FlagClear& clear = check_->LastFlagClear();
  if (!clear.line) return;
  std::string by;
  switch (clear.verb) {
    case Verb::Reset:
      by = "the reset of ";
      break;
    case Verb::Color:
      by = "the colouring of ";
      break;
    case Verb::Register:
      by = "the registration of ";
      break;
    case Verb::Unregister:
      by = "the unregistration of ";
      break;
    default:
      by = "the command of ";
      break;
  }
  why.lost = "the flag was cleared by " + by + NameOf(clear.window) + " at line " + std::to_string(clear.line);
  why.lostLine = clear.line;
}

namespace {

// The lock status of a drawn node's object, in the transcript's words
// (empty: nothing to say) or the page's.
std::string LockWords(const LockLook& look, bool forPage) {
  switch (look.state) {
    case LockLook::NoComponent:
      return forPage ? "no component" : "";
    case LockLook::CacheOff:
      return forPage ? "cache off" : "";
    case LockLook::Unreadable:
      return forPage ? "unreadable" : "";
    case LockLook::Read:
      break;
  }
  if (look.answer.result < 0) return forPage ? "no record" : "";
  // Only the exact text "true" counts as locked; a missing status or any other text reads "not
  // locked".
  if (look.answer.lockStatus && *look.answer.lockStatus == "true")
    return "locked by " + look.answer.lockUser.value_or("");
  return "not locked";
}

}  // namespace

void SandboxRunner::TreeRowShown(const Event& e) {
  std::string line = Label(e.depth, world_.Name(e.subject));
  // The text starts two columns past width_: with width_ 20, a 15-character label gets 7 spaces. A
  // label at or over the width gets just two, so its text starts further right.
  line.append(line.size() < width_ ? width_ + 2 - line.size() : 2, ' ').append(Describe(e.calls));
  std::string lock = LockWords(e.lock, false);
  if (!lock.empty()) line.append("  [").append(lock).append("]");
  out_.Effect(line, 2);
  if (!page_) return;
  PageRow row;
  row.node = e.subject;
  row.name = world_.Name(e.subject);
  row.depth = e.depth;
  row.icon = e.icon;
  row.secondary = e.secondary;
  row.lock = LockWords(e.lock, true);
  // Lives on this stack frame, and row.why points to it, so the pointer is good only during the
  // Row call below.
  PageExplanation why;
  if (check_) {
    Explain(e, why);
    row.why = &why;
  }
  page_->Row(row);
}

}  // namespace vek_sandbox
