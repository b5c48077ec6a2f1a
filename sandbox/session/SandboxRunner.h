// Plays parsed commands against the host stand-in and the module, and
// writes what happened to the transcript. Everything happens when the
// script says so: notifications, redraws and transaction ends included.
//
// To play a session:
//   SandboxWorld world(names);          // the NameTable the commands' ids refer to
//   Transcript transcript(out, false);  // where what happened is written
//   SandboxRunner runner(world, transcript);
//   runner.Start();
//   for (each command) runner.Run(std::move(command));  // in script order, comments included
//   runner.Finish();                         // the host exits if the script did not say so
// What happened is what the transcript receives, one line at a time; a
// TranscriptCopy given to Transcript::CopyTo sees every line as it comes.
// A command costs what it touches: nothing walks every node or window.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "Transcript.h"

namespace vek_sandbox {

class HtmlReport;

class SandboxRunner {
public:
  // page: also given every drawn tree (null: no page).
  SandboxRunner(SandboxWorld& world, Transcript& transcript, HtmlReport* page = nullptr)
      : world_(world), out_(transcript), page_(page) {}
  SandboxRunner(const SandboxRunner&) = delete;
  SandboxRunner& operator=(const SandboxRunner&) = delete;

  // The application starts: its window extensions, a session, a layout.
  void Start();
  // The command is used up: what it holds is let go as soon as it has been
  // used (the line once echoed, a colouring's items once the host's lists
  // are made from them), so that a long line is not held twice.
  void Run(Command&& command);
  // The host exits if the script did not say so, the sandbox gives back what
  // it made, and components still alive are reported.
  void Finish();

private:
  struct HostCounters {
    int flag, callbacks, transactionSubscribers, exitHandlers, delayed;
  };
  using Rgbt = std::array<int, 4>;

  void Dispatch(Command& c);
  void Open(const Command& c);
  void Answers(const Command& c);
  void HostAnswers(const Command& c);
  void Close(const Command& c);
  void Focus(const Command& c);
  void Color(Command& c);
  void Reset(const Command& c);
  void Draw(const Command& c);
  void Display(const Command& c);
  void LockUnlock(const Command& c, int operation);
  void Redeliver();
  void Refresh(const Command& c);
  void Read(const Command& c);
  void Write(const Command& c);
  void Activate(const Command& c);
  void LateType(const Command& c);
  void Exit();

  void OnRedraw(VEKBaseUnknown* object);
  void RepaintRequested();
  std::string DisplayNode(NameId node);  // NodeIconDisplay2 with the node's object
  std::string LockStatus(NameId component, bool forPage);
  void ReportPixmapCalls();
  void ReportCompassCalls();
  void ReportHostChanges();
  HostCounters Counters() const;
  std::string NameOf(NameId id) const { return std::string(world_.Name(id)); }
  // Runs a call into the module; an exception it lets out is reported.
  template <class F>
  bool Guarded(const std::string& what, F&& call);

  SandboxWorld& world_;
  Transcript& out_;
  HtmlReport* page_;
  std::vector<std::string> lateTypes_;
  std::vector<const VEKBaseUnknown*> redrawRequests_;
  // For the page: the colour each object was given by its window's colouring.
  std::unordered_map<NameId, std::unordered_map<NameId, Rgbt>> given_;
  HostCounters last_{};
  long baseline_ = 0;
  bool exited_ = false;
};

}  // namespace vek_sandbox
