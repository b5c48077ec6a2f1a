/*
 * Builds the session's HTML page, holding the bulk of it in two temporary files instead of in
 * memory. Open creates them; each draw then goes through BeginTree, Row for every node and EndTree
 * into one, while CopyLine fills the other. Write puts out the page head, the drawn trees, the
 * legend and key, and the transcript, in that order. For each window the rows of its last draw are
 * kept as interned numbers, so that the next draw can mark what changed. The first failed write to
 * a temporary file is remembered and makes Write fail.
 */
#include "HtmlReport.h"

#include "PaletteModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "PosixOnWindows.h"

namespace vek_sandbox {

namespace {
// The lines of a draw over the limit come in blocks of this many.
constexpr long kBlockRows = 1000;

// The neutral glyph of default icons is drawn in a grey that none of the 54
// reference colours uses, so a swatch is never mistaken for it.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:24px;color:#1d1d1f;background:#fff}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:22px 0 8px}"
    "a{color:#1a4f8b}.sub{color:#555;margin:0 0 12px;font-weight:normal}"
    "table{border-collapse:collapse;margin-bottom:8px}"
    "th,td{text-align:left;padding:4px 14px 4px 6px;border-bottom:1px solid #e3e3e3;font-size:14px}"
    "th{font-weight:600;color:#444}th,td{white-space:nowrap}td.mark{white-space:normal}"
    ".icon{display:inline-flex;align-items:center;gap:6px;font-family:monospace;font-size:13px;white-space:nowrap}"
    ".swatch{display:inline-block;width:20px;height:20px;border:1px solid #1d1d1f;box-sizing:border-box;"
    "vertical-align:middle}"
    ".pair{display:inline-flex;align-items:center;gap:4px;white-space:nowrap}.arrow{color:#555}"
    ".glyph{display:inline-block;width:20px;height:20px;line-height:20px;text-align:center;border-radius:4px;"
    "background:#eeeae4;color:#6f6a62;font-size:12px}"
    ".none,.n{color:#999}"
    ".lock-locked{color:#9b1c1c;font-weight:600}.lock-free{color:#22543d}"
    "tr.changed td{background:#fff4cc}.mark{font-size:12px;color:#8a5a00;white-space:nowrap}"
    ".legend{display:flex;flex-wrap:wrap;gap:6px;max-width:900px}"
    ".ref{display:inline-flex;flex-direction:column;align-items:center;width:44px;font-size:11px;color:#555}"
    ".ref .swatch{width:28px;height:28px}.ref.used .swatch{outline:3px solid #1d1d1f;outline-offset:1px}"
    ".ref.used{color:#1d1d1f;font-weight:600}"
    "details.transcript>summary{font-size:17px;font-weight:bold;margin:22px 0 8px;cursor:pointer}"
    ".tx{background:#f6f6f4;padding:12px;font-family:monospace;font-size:13px;line-height:1.35;overflow-x:auto}"
    ".tx div,.tx summary{white-space:pre}.tx details>summary{cursor:pointer}"
    ".ln{display:inline-block;width:6ch;color:#999;text-align:right;margin-right:1ch;user-select:none}"
    ".tx :target{background:#fff4cc}"
    ".why{white-space:normal;font-size:13px;min-width:26em}.tie{color:#8a5a00;font-weight:600}"
    ".lost{color:#8a5a00;white-space:normal;font-size:13px}.key{font-size:14px;max-width:900px}"
    ".key dt{font-weight:600;margin-top:6px}.key dd{margin:0 0 0 18px}.left{color:#555;font-size:13px}"
    "i.s{display:inline-block;width:16px;height:16px;border:1px solid #1d1d1f;vertical-align:middle}"
    ".big{font-size:13px}.big p{margin:0;line-height:22px;white-space:nowrap}.big p.changed{background:#fff4cc}"
    ".blk{content-visibility:auto;contain-intrinsic-size:auto 22000px}";

// The classes of terse rows: indents by depth, reference colours by number.
std::string TerseStyle() {
  std::string style;
  // Stops at 16 because Row caps its class number there. The formula is the one Row uses for full
  // tables: depth 2 gives 6 + 44 = 50px.
  for (int d = 0; d <= 16; ++d)
    style += ".d" + std::to_string(d) + "{padding-left:" + std::to_string(6 + 22 * d) + "px}";
  const auto& colors = HtmlReport::ReferenceColors();
  // Class numbers count from 1, like the legend. TerseIcon must use the same numbers for its
  // swatches to be coloured.
  for (std::size_t i = 0; i < colors.size(); ++i)
    style += ".c" + std::to_string(i + 1) + "{background:rgb(" + std::to_string(colors[i][0]) + "," +
             std::to_string(colors[i][1]) + "," + std::to_string(colors[i][2]) + ")}";
  return style;
}

std::string LockClass(const std::string& lock) {
  // rfind with position 0 tests for the prefix only. A status that is neither locked nor "not
  // locked" gets the grey class.
  if (lock.rfind("locked by ", 0) == 0) return "lock-locked";
  if (lock == "not locked") return "lock-free";
  return "none";
}

// Callers read r, g and b only after a true result.
bool ColorOfIcon(const std::string& icon, int& r, int& g, int& b) { return Transcript::ColorOf(icon, r, g, b); }

std::string Rgb(int r, int g, int b) {
  return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

std::string Swatch(int r, int g, int b, const std::string& title) {
  // Given values come from the script and may be any int. The swatch shows 300 as 255, while the
  // text beside it still says 300.
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  return "<span class=\"swatch\" style=\"background:" + Rgb(clamp(r), clamp(g), clamp(b)) + "\"" +
         (title.empty() ? "" : " title=\"" + HtmlReport::Escape(title) + "\"") + "></span>";
}

// A reference colour's swatch by its class, else the icon's name.
std::string TerseIcon(const std::string& icon) {
  int r, g, b;
  if (!ColorOfIcon(icon, r, g, b)) return icon.empty() ? "none" : HtmlReport::Escape(icon);
  const auto& colors = HtmlReport::ReferenceColors();
  for (std::size_t i = 0; i < colors.size(); ++i)
    if (colors[i] == std::array<int, 3>{r, g, b}) return "<i class=\"s c" + std::to_string(i + 1) + "\"></i>";
  // Reached by an icon that has a colour outside the reference table: no class exists for it, so
  // its name is shown.
  return HtmlReport::Escape(icon);
}

std::string IconCell(const std::string& icon) {
  if (icon.empty()) return "<span class=\"none\">none</span>";
  int r, g, b;
  std::string mark;
  // An icon with a colour gets a swatch whose tooltip spells out the values. Any other gets the
  // neutral glyph, and both are followed by the icon's name.
  if (ColorOfIcon(icon, r, g, b))
    mark = Swatch(r, g, b, icon + ": " + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b));
  else
    mark = "<span class=\"glyph\">&#9671;</span>";
  return "<span class=\"icon\">" + mark + HtmlReport::Escape(icon) + "</span>";
}

std::string Number(unsigned long long n) { return std::to_string(n); }

std::string Values(int r, int g, int b) {
  return std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b);
}

// A link to the legend's entry of a reference colour (0-based position).
std::string LegendLink(int position) {
  // Position 0 becomes the link "#c1", matching the ids that Write gives the legend entries.
  const std::string n = std::to_string(position + 1);
  return "<a href=\"#c" + n + "\">" + n + "</a>";
}

// Why the node shows its colour, in words (the given colour's swatch beside
// the chosen one leads, but for a terse row), or why it lost one.
// sameColoring: the row above named the same colouring (terse rows say it once).
std::string ExplanationCell(const PageRow& row, bool terse, bool sameColoring) {
  if (!row.why) return "<span class=\"none\">(models off)</span>";
  const PageExplanation& w = *row.why;
  // Tested before colored, so a row that lost its colour shows the reason and not the dash below.
  if (!w.lost.empty()) {
    // "... at line N", the line linked.
    const std::string line = "line " + std::to_string(w.lostLine);
    std::string text = w.lost;
    if (text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0)
      text.resize(text.size() - line.size());
    return "<span class=\"lost\">default icon: " + HtmlReport::Escape(text) + "<a href=\"#L" +
           std::to_string(w.lostLine) + "\">" + line + "</a></span>";
  }
  if (!w.colored) return "<span class=\"none\">&#8212;</span>";
  // For a coloured row chosen must be a valid position from 0 to 53, since the array access does
  // not check it.
  const auto& ref = HtmlReport::ReferenceColors()[static_cast<std::size_t>(w.chosen)];
  std::string t = w.hasT ? std::to_string(w.t) : "none";
  std::string out;
  if (!terse)
    out = "<span class=\"pair\">" + Swatch(w.r, w.g, w.b, "") + "<span class=\"arrow\">&#8594;</span>" +
          Swatch(ref[0], ref[1], ref[2], "") + "</span> given " + Values(w.r, w.g, w.b) + ", T " + t + "; chosen " +
          LegendLink(w.chosen) + " (" + Values(ref[0], ref[1], ref[2]) + "), distance " + Number(w.distance) +
          "; runner-up " + LegendLink(w.runnerUp) + ", distance " + Number(w.runnerUpDistance);
  else  // the fewest bytes that say it all: a draw over the limit may have very many coloured rows
    out = Values(w.r, w.g, w.b) + ", T " + t + " \u2192 <a href=#c" + std::to_string(w.chosen + 1) + ">" +
          std::to_string(w.chosen + 1) + "</a> (" + Values(ref[0], ref[1], ref[2]) + "), distance " +
          Number(w.distance) + "; runner-up " + std::to_string(w.runnerUp + 1) + ", distance " +
          Number(w.runnerUpDistance);
  // Compares squared distances, which are whole numbers, so equality is exact. Differences of 3, 0
  // and 4, for example, give 25, as do 0, 5 and 0.
  if (w.runnerUpDistance == w.distance) out += " <span class=\"tie\">tie</span>";
  if (sameColoring) return out;
  const std::string where = w.line ? "<a href=\"#L" + std::to_string(w.line) + "\">" + HtmlReport::Escape(w.window) +
                                         ", line " + std::to_string(w.line) + "</a>"
                                   : HtmlReport::Escape(w.window);
  return out + "; colouring of " + where;
}
}  // namespace

// The order of this array is the numbering of the whole page: swatch classes, legend ids and
// explanations all use position + 1.
const std::array<std::array<int, 3>, 54>& HtmlReport::ReferenceColors() {
  // The legend shows the reference colours of the model the validator checks
  // the module against; the browser test checks them against the module.
  static_assert(vek_model::kReferenceColorCount == 54);
  // The lambda runs once, on the first call, and later calls return the same array.
  static const std::array<std::array<int, 3>, 54> colors = [] {
    std::array<std::array<int, 3>, 54> table{};
    for (int i = 0; i < vek_model::kReferenceColorCount; ++i) {
      const vek_model::Rgb& c = vek_model::kReferenceColors[i];
      table[static_cast<std::size_t>(i)] = {c.r, c.g, c.b};
    }
    return table;
  }();
  return colors;
}

// Covers element text and attributes in double quotes. Apostrophes pass through, so an attribute
// holding this text must not be single-quoted. UTF-8 bytes are copied unchanged.
std::string HtmlReport::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Either pointer may be null when Open failed or was not called. Closing a tmpfile also removes
// it.
HtmlReport::~HtmlReport() {
  if (trees_) std::fclose(trees_);
  if (transcript_) std::fclose(transcript_);
}

void HtmlReport::Spool(std::FILE* spool, const std::string& text) {
  // After one failure later text is dropped, so the error kept is the first one and not a
  // consequence of it.
  if (spoolError_) return;
  // fwrite is not bound to set errno. Clearing it first keeps an old value from being taken for
  // the cause, and EIO stands in when nothing was set.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), spool) != text.size()) spoolError_ = errno ? errno : EIO;
}

// Equal texts get equal numbers, so Row can compare icons and lock statuses as integers. The
// number is the position in texts_, which is why it is taken from the size before the push.
std::uint32_t HtmlReport::Intern(const std::string& text) {
  auto [it, added] = textIds_.emplace(text, static_cast<std::uint32_t>(texts_.size()));
  if (added) texts_.push_back(text);
  return it->second;
}

// Marks reference colours for the legend's outline. Icons without a colour, and colours outside
// the table, mark nothing.
void HtmlReport::NoteInUse(const std::string& icon) {
  int r, g, b;
  if (!ColorOfIcon(icon, r, g, b)) return;
  const auto& colors = ReferenceColors();
  for (std::size_t i = 0; i < colors.size(); ++i)
    if (colors[i] == std::array<int, 3>{r, g, b}) inUse_[i] = true;
}

bool HtmlReport::Open(long rowLimit) {
  // A limit of 0 or less means none: draws are then shown in full and the transcript is not cut.
  rowLimit_ = rowLimit;
  trees_ = std::tmpfile();
  if (!trees_) return false;
  transcript_ = std::tmpfile();
  // If only the second file fails, the first remains open until the destructor closes it.
  return transcript_ != nullptr;
}

void HtmlReport::BeginTree(const std::string& window, NameId windowId, int line, std::size_t rows) {
  ++treeCount_;
  // Decided from the announced row count, because rows are written out as they come and their form
  // cannot change later. With a limit of 1000, a draw of 1000 rows is still a full table and one
  // of 1001 is terse.
  terse_ = rowLimit_ > 0 && rows > static_cast<std::size_t>(rowLimit_);
  leftOut_ = 0;
  terseShown_ = 0;
  lastWindow_.clear();
  lastLine_ = 0;
  current_ = &windows_[windowId];
  // Script lines count from 1, so 0 marks a window that has not been drawn before.
  second_ = current_->lastLine != 0;
  drawing_.clear();
  std::string head = "<h2>" + Escape(window) + " <span class=\"sub\">(<a href=\"#L" + std::to_string(line) +
                     "\">draw at line " + std::to_string(line) + "</a>";
  if (second_)
    head += "; marked: changed since the draw at <a href=\"#L" + std::to_string(current_->lastLine) + "\">line " +
            std::to_string(current_->lastLine) + "</a>";
  head += ")</span></h2>\n";
  // Set only after the heading has used the old value to link to the previous draw.
  current_->lastLine = line;
  Spool(trees_, head);
}

void HtmlReport::Row(const PageRow& row) {
  // Rows outside a BeginTree and EndTree pair are ignored.
  if (!current_) return;
  Drawn now{row.node, Intern(row.icon), Intern(row.secondary), Intern(row.lock)};
  // The opening markup waits for the first row, so a full draw without nodes gets no empty table;
  // EndTree then writes "no node".
  if (drawing_.empty() && terse_)
    Spool(trees_, "<p class=\"left\">More than " + std::to_string(rowLimit_) +
                      " rows: only the coloured and changed ones are shown, a line each: node &#183; icon &#183; "
                      "secondary icon &#183; given R, G, B, T &#8594; chosen colour, distance, runner-up, and the "
                      "colouring where it differs from the line above &#183; lock status" +
                      (second_ ? " &#183; since the last draw" : "") + ".</p>\n<div class=\"big\">\n");
  if (drawing_.empty() && !terse_)
    Spool(trees_,
          "<table>\n<tr><th>node</th><th>icon</th><th>secondary icon</th><th>why this icon</th>"
          "<th>lock status</th>" +
              std::string(second_ ? "<th>since the last draw</th>" : "") + "</tr>\n");
  // Recorded before the row can be left out below, so the next draw compares against every node
  // and not just those shown.
  drawing_.push_back(now);
  NoteInUse(row.icon);
  std::string change;
  if (second_) {
    // The binary search works because EndTree sorts the kept rows by node.
    auto it = std::lower_bound(current_->last.begin(), current_->last.end(), row.node,
                               [](const Drawn& d, NameId n) { return d.node < n; });
    // A node missing from the previous draw is new. The reverse, a node that has since gone, is
    // not reported, because only rows of this draw are looked at.
    if (it == current_->last.end() || it->node != row.node) {
      change = "new";
    } else {
      std::vector<std::string> was;
      if (it->icon != now.icon) was.push_back("icon was " + (Interned(it->icon).empty() ? "none" : Interned(it->icon)));
      if (it->secondary != now.secondary)
        was.push_back("secondary was " + (Interned(it->secondary).empty() ? "none" : Interned(it->secondary)));
      if (it->lock != now.lock) was.push_back("lock was " + Interned(it->lock));
      // Joined as in "icon was none; lock was not locked". An empty result means unchanged, and
      // the code below tests for exactly that.
      for (std::size_t i = 0; i < was.size(); ++i) change += (i ? "; " : "") + was[i];
    }
  }
  // A draw over the limit shows only what is coloured or changed (a lost
  // colour counts as coloured: it is explained).
  const bool colored = row.why && (row.why->colored || !row.why->lost.empty());
  int r, g, b;
  // The icon's own colour is tested as well, because a row without an explanation can still show a
  // colour.
  if (terse_ && change.empty() && !colored && !ColorOfIcon(row.icon, r, g, b)) {
    ++leftOut_;
    return;
  }
  std::string name = Escape(row.name);
  // Indents stop growing at 16, so deeper rows state their depth in words.
  if (row.depth > 16) name = "<span class=\"none\">(depth " + std::to_string(row.depth) + ")</span> " + name;
  if (terse_) {
    // A line a row, without end tags (HTML needs none for paragraphs), in
    // blocks the browser lays out only when shown; classes for indents and
    // reference swatches; the colouring named where it changes.
    const bool same = row.why && row.why->colored && row.why->window == lastWindow_ && row.why->line == lastLine_;
    if (row.why && row.why->colored) {
      lastWindow_ = row.why->window;
      lastLine_ = row.why->line;
    }
    std::string html =
        terseShown_ % kBlockRows == 0 ? (terseShown_ ? "</div>\n" : "") + std::string("<div class=blk>\n") : "";
    ++terseShown_;
    html += "<p class=\"d" + std::to_string(std::min(row.depth, 16)) + (change.empty() ? "" : " changed") + "\">" +
            name + " \u00b7 " + TerseIcon(row.icon) + " \u00b7 " + TerseIcon(row.secondary) + " \u00b7 " +
            ExplanationCell(row, true, same) + " \u00b7 " + Escape(row.lock);
    if (second_ && !change.empty()) html += " \u00b7 &#9679; " + Escape(change);
    Spool(trees_, html + "\n");
    return;
  }
  // In a full table all rows are written, and the explanation names its colouring every time.
  std::string html = std::string("<tr") + (change.empty() ? "" : " class=\"changed\"") +
                     "><td style=\"padding-left:" + std::to_string(6 + 22 * std::min(row.depth, 16)) + "px\">" + name +
                     "</td><td>" + IconCell(row.icon) + "</td><td>" + IconCell(row.secondary) +
                     "</td><td class=\"why\">" + ExplanationCell(row, false, false) + "</td><td class=\"" +
                     LockClass(row.lock) + "\">" + Escape(row.lock) + "</td>";
  // The cell is written even when empty, because the header has this column whenever the window
  // was drawn before.
  if (second_) html += "<td class=\"mark\">" + (change.empty() ? std::string() : "&#9679; " + Escape(change)) + "</td>";
  Spool(trees_, html + "</tr>\n");
}

void HtmlReport::EndTree() {
  if (!current_) return;
  // A terse draw has two levels to close: the last block, if one was opened, and the outer div.
  if (terse_)
    Spool(trees_, std::string(terseShown_ ? "</div>\n" : "") + "</div>\n");
  else
    Spool(trees_, drawing_.empty() ? "<p class=\"none\">no node</p>\n" : "</table>\n");
  if (leftOut_)
    Spool(trees_, "<p class=\"left\">" + std::to_string(leftOut_) + " of " + std::to_string(drawing_.size()) +
                      " rows left out: neither coloured nor changed (the draw has more than " +
                      std::to_string(rowLimit_) +
                      " rows; --page-rows changes the limit, and the transcript has "
                      "every row)</p>\n");
  // Rows arrive in tree order, while the next draw looks them up by node.
  std::sort(drawing_.begin(), drawing_.end(), [](const Drawn& a, const Drawn& b) { return a.node < b.node; });
  // The swap hands this draw's rows to the window without copying. What is left in drawing_ is the
  // older draw, whose memory is released below.
  current_->last.swap(drawing_);
  drawing_.clear();
  drawing_.shrink_to_fit();
  // Ends the draw: until the next BeginTree, Row and EndTree do nothing.
  current_ = nullptr;
}

void HtmlReport::CopyLine(int scriptLine, const std::string& text) {
  // The count gives Copy the position of the last lines before it has read them, and it appears in
  // the transcript's heading.
  ++transcriptLines_;
  // text must not contain '\n', since ReadRecord takes that as the end of the record. A scriptLine
  // of 0 means that the line belongs to no script line.
  Spool(transcript_, std::to_string(scriptLine) + "\t" + text + "\n");
}

namespace {
// One line of a spool (without its '\n'); false at its end.
bool ReadRecord(std::FILE* spool, std::string& record) {
  record.clear();
  char chunk[4096];
  // fgets returns at most 4095 characters at a time, so a longer line is put together over several
  // rounds until its '\n' appears.
  while (std::fgets(chunk, sizeof chunk, spool)) {
    record.append(chunk);
    if (!record.empty() && record.back() == '\n') {
      record.pop_back();
      return true;
    }
  }
  // A last line without '\n' is still delivered. The call after it finds nothing and returns
  // false.
  return !record.empty();
}

std::string TranscriptLine(const char* element, int scriptLine, std::string_view text) {
  std::string number = scriptLine ? std::to_string(scriptLine) : "";
  std::string html = std::string("<").append(element);
  if (scriptLine) html.append(" id=\"L").append(number).append("\"");
  html.append("><span class=\"ln\">").append(number).append("</span>").append(HtmlReport::Escape(text));
  return html.append("</").append(element).append(">\n");
}
}  // namespace

// The trees spool is copied as it is; the transcript spool holds
// "SCRIPTLINE<tab>TEXT" records and becomes numbered lines, each command with
// effects foldable.
bool HtmlReport::Copy(std::FILE* spool, std::FILE* out, bool transcript) {
  // A stream that was just written must be flushed or repositioned before it is read. The flush
  // also brings out a write error that was still buffered.
  if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) return false;
  std::string record, html;
  bool open = false;     // a command's <details> is open
  bool pending = false;  // a command waits to see whether effects follow
  int pendingLine = 0;
  std::string pendingText;
  bool ok = true;
  // A long transcript keeps its first and last lines; what lies between is
  // what vek-sandbox printed.
  const long keep = rowLimit_ > 0 ? std::max(1L, rowLimit_ / 2) : 0;
  // With keep at 5 and 25 lines, indexes 5 to 19 are left out, which is the 15 that the notice
  // states.
  const bool cut = transcript && keep && transcriptLines_ > 2 * keep;
  long index = -1;
  while (ok && ReadRecord(spool, record)) {
    if (!transcript) {
      record += '\n';
      ok = std::fputs(record.c_str(), out) >= 0;
      continue;
    }
    ++index;
    if (cut && index >= keep && index < transcriptLines_ - keep) {
      // The notice is written once, at the first line left out; the rest are skipped in silence.
      if (index > keep) continue;
      html.clear();
      // A command still waiting and a block still open are finished before the notice, so that it
      // stands outside them and the tags stay balanced.
      if (pending) html.append(TranscriptLine("div", pendingLine, pendingText));
      if (open) html.append("</details>\n");
      pending = open = false;
      html.append("<div class=\"left\">&#8230; " + std::to_string(transcriptLines_ - 2 * keep) +
                  " lines left out (the page keeps the first and the last " + std::to_string(keep) +
                  "; vek-sandbox prints them all)</div>\n");
      ok = std::fputs(html.c_str(), out) >= 0;
      continue;
    }
    std::size_t tab = record.find('\t');
    // A record without a tab is shown whole, with line number 0.
    if (tab == std::string::npos) tab = 0;
    const int scriptLine = std::atoi(record.substr(0, tab).c_str());
    std::string_view text = std::string_view(record).substr(tab == 0 ? 0 : tab + 1);
    const bool command = text.substr(0, 2) == "> ";
    // Effects are lines with neither a script number nor the "> " of a command. They are what gets
    // folded under the command before them.
    const bool effect = !scriptLine && !command;
    html.clear();
    // A command is held back by one record, because the next one decides its element: a summary
    // that can be folded if an effect follows, a plain div otherwise.
    if (pending) {
      if (effect) {
        html.append("<details open>").append(TranscriptLine("summary", pendingLine, pendingText));
        open = true;
      } else {
        html.append(TranscriptLine("div", pendingLine, pendingText));
      }
      pending = false;
    }
    // Anything but an effect ends the open block. This comes after the held command is settled and
    // before the current line is written.
    if (!effect && open) {
      html.append("</details>\n");
      open = false;
    }
    if (command) {
      pending = true;
      pendingLine = scriptLine;
      pendingText.assign(text);
    } else {
      html.append(TranscriptLine("div", scriptLine, text));
    }
    ok = std::fputs(html.c_str(), out) >= 0;
  }
  // ReadRecord returns false at the end and on a read error alike, so only the stream can tell
  // them apart.
  const bool readFailed = std::ferror(spool) != 0;
  // A command on the very last record has had no successor to write it out.
  if (ok && pending) ok = std::fputs(TranscriptLine("div", pendingLine, pendingText).c_str(), out) >= 0;
  if (ok && open) ok = std::fputs("</details>\n", out) >= 0;
  return ok && !readFailed;
}

bool HtmlReport::Write(std::FILE* out, const std::string& scriptName) {
  if (spoolError_) {
    // Restores the first failure's code, so that the caller can report it although other calls
    // have run since.
    errno = spoolError_;
    return false;
  }
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>vek-sandbox: " +
      Escape(scriptName) + "</title>\n<style>" + kStyle + TerseStyle() + "</style>\n</head>\n<body>\n";
  page += "<h1>vek-sandbox</h1>\n<p class=\"sub\">Session " + Escape(scriptName) + ": " + std::to_string(treeCount_) +
          (treeCount_ == 1 ? " drawn tree" : " drawn trees") +
          ", the reference colours, a key, then the transcript. A coloured node shows the colour it was given beside "
          "the reference colour chosen for it, and why: the module takes the nearest of the 54 reference colours by "
          "the squared distance over R, G and B (T is ignored), and of equally near ones the lower position.</p>\n";
  if (!modelNote_.empty()) page += "<p class=\"lost\">" + Escape(modelNote_) + "</p>\n";
  // The trees are copied before the legend text is built, so the page head can be written and
  // released first.
  if (std::fputs(page.c_str(), out) < 0 || !Copy(trees_, out, false)) return false;

  std::string legend =
      "<h2>The 54 reference colours <span class=\"sub\">(number, then R, G, B; outlined: in use in a drawn "
      "tree)</span></h2>\n<div class=\"legend\">\n";
  const auto& colors = ReferenceColors();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const auto& c = colors[i];
    // Adding 1000 and dropping the first digit pads to three places: 7 becomes "1007" and then
    // "007".
    std::string name = "I_Color_" + std::to_string(1000 + c[0]).substr(1) + "_" +
                       std::to_string(1000 + c[1]).substr(1) + "_" + std::to_string(1000 + c[2]).substr(1) + "_000";
    // The ids c1 to c54 are what the explanations link to, and the "used" class draws the outline
    // for colours that NoteInUse has marked.
    legend += std::string("<span class=\"ref") + (inUse_[i] ? " used" : "") + "\" id=\"c" + std::to_string(i + 1) +
              "\">" + Swatch(c[0], c[1], c[2], name + (inUse_[i] ? " (in use)" : "")) + std::to_string(i + 1) + "<br>" +
              std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "</span>\n";
  }
  legend +=
      "</div>\n<h2>Key</h2>\n<dl class=\"key\">\n"
      "<dt>lock status</dt><dd><b>locked by U</b>: the cache holds a lock of the node's object by U; <b>not "
      "locked</b>: it holds the object unlocked; <b>no record</b>: the cache is on and holds nothing of it; "
      "<b>cache off</b>: the cache is not on (before its first read, or PSD_NO_RESERVE_CACHE is set); <b>no "
      "component</b>: the node shows no object; <b>unreadable</b>: reading the cache raised an error</dd>\n"
      "<dt>why this icon</dt><dd><b>given</b> R, G, B, T: what the colouring passed for the object (T none: it "
      "passed no T); <b>chosen</b>: the reference colour's number in the legend and its R, G, B; <b>distance</b>: "
      "the squared distance between the two; <b>runner-up</b>: the next nearest; <b>tie</b>: the runner-up is as "
      "near, and the lower position won; <b>colouring of W, line N</b>: the colouring whose record holds the "
      "node's container (that may be another window's); <b>default icon: the flag was cleared by &#8230;</b>: the "
      "object is coloured, but a command of another window turned the module's colouring off for all windows</dd>\n"
      "<dt>! N live component(s) left</dt><dd>at the end of the transcript: host objects still alive after the "
      "sandbox gave back all it made. A window registered and never unregistered keeps its record, and the record "
      "keeps the containers and coloured objects it holds, until the module is unloaded; the session still ends "
      "with status 0</dd>\n</dl>\n";
  legend += "<details class=\"transcript\" open><summary>Transcript (" + std::to_string(transcriptLines_) +
            " lines)</summary>\n<div class=\"tx\">\n";
  if (std::fputs(legend.c_str(), out) < 0 || !Copy(transcript_, out, true)) return false;
  if (std::fputs("</div>\n</details>\n</body>\n</html>\n", out) < 0) return false;
  // The flush makes a late error, such as a full disk, show up here; ferror also reports one from
  // an earlier write. out stays open for the caller.
  return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace vek_sandbox
