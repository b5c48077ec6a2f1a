// The --html page: every tree as `draw` showed it, the reference colours,
// then the transcript. One self-contained file: inline style, no script,
// nothing fetched.
//
// Nothing of the session is held in memory: the drawn trees and the
// transcript go to two spool files as the session plays, and Write puts the
// page together from them at the end. What is kept is, per window, the last
// draw's icons and lock statuses (to mark what changed at the next draw).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SandboxScript.h"
#include "Transcript.h"

namespace vek_sandbox {

// Why a drawn node shows its colour, or why it lost one, from the models.
struct PageExplanation {
  bool colored = false;
  int r = 0, g = 0, b = 0;  // given
  bool hasT = false;
  int t = 0;
  int chosen = 0, runnerUp = 0;  // 0-based positions among the 54
  unsigned long long distance = 0, runnerUpDistance = 0;
  std::string window;  // whose colouring applied
  int line = 0;        // and its line
  std::string lost;    // a node that would be coloured but is not: why
  int lostLine = 0;    // the line that made it so
};

// One node as a draw showed it.
struct PageRow {
  NameId node = kNoName;
  std::string_view name;
  int depth = 0;
  std::string icon;                      // what SetNodePixmap set last ("" for none)
  std::string secondary;                 // what SetNodeSecondaryPixmap set last ("" for none)
  std::string lock;                      // the lock status the cache gives for the node's component
  const PageExplanation* why = nullptr;  // null: no models ran
};

class HtmlReport final : public TranscriptCopy {
public:
  HtmlReport() = default;
  ~HtmlReport() override;
  HtmlReport(const HtmlReport&) = delete;
  HtmlReport& operator=(const HtmlReport&) = delete;

  // Makes the spool files; false with errno set when it cannot. rowLimit: a
  // draw of more rows writes only its coloured and changed ones, and the
  // transcript keeps its first and last rowLimit / 2 lines (0: no limit).
  bool Open(long rowLimit = 10000);
  // Said at the top: the models disagreed from this line on, or did not run.
  void NoteModels(const std::string& text) { modelNote_ = text; }

  // rows: how many the draw shows; more than the page's limit and only the
  // coloured and changed ones are written.
  void BeginTree(const std::string& window, NameId windowId, int line, std::size_t rows);
  void Row(const PageRow& row);
  void EndTree();
  void CopyLine(int scriptLine, const std::string& text) override;

  // Writes the whole page; false with errno set when a write failed (a
  // spool's or the page's).
  bool Write(std::FILE* out, const std::string& scriptName);

  // The 54 reference colours of the module's palette, in its order.
  static const std::array<std::array<int, 3>, 54>& ReferenceColors();
  static std::string Escape(std::string_view text);

private:
  struct Drawn {
    NameId node;
    std::uint32_t icon, secondary, lock;
  };
  struct WindowState {
    int lastLine = 0;
    std::vector<Drawn> last;  // sorted by node
  };

  std::uint32_t Intern(const std::string& text);
  const std::string& Interned(std::uint32_t id) const { return texts_[id]; }
  void NoteInUse(const std::string& icon);
  void Spool(std::FILE* spool, const std::string& text);
  bool Copy(std::FILE* spool, std::FILE* out, bool transcript);

  std::FILE* trees_ = nullptr;
  std::FILE* transcript_ = nullptr;
  int spoolError_ = 0;
  int treeCount_ = 0;
  long rowLimit_ = 10000;
  bool terse_ = false;   // the draw being written is over the limit
  long leftOut_ = 0;     // rows of it left out
  long terseShown_ = 0;  // and shown
  std::string modelNote_;
  std::string lastWindow_;  // the colouring the last terse row named
  int lastLine_ = 0;
  long transcriptLines_ = 0;
  std::array<bool, 54> inUse_{};
  std::unordered_map<std::string, std::uint32_t> textIds_;
  std::vector<std::string> texts_;
  std::unordered_map<NameId, WindowState> windows_;
  WindowState* current_ = nullptr;
  std::vector<Drawn> drawing_;
  bool second_ = false;
};

}  // namespace vek_sandbox
