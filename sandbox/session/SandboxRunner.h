// Plays a session through the driver and writes what happened to the
// transcript, and the drawn trees to the page. Everything that drives the
// host is the driver's; this is what a reader of the session sees.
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

#include <string>
#include <vector>

#include "SandboxDriver.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "Transcript.h"

namespace vek_sandbox {

class HtmlReport;
class ModelCheck;
struct PageExplanation;

class SandboxRunner final : private DriverListener {
public:
  // page: also given every drawn tree (null: no page). check: the models
  // step with every command and compare what happened (null: no models).
  SandboxRunner(SandboxWorld& world, Transcript& transcript, HtmlReport* page = nullptr, ModelCheck* check = nullptr)
      : world_(world), driver_(world), out_(transcript), page_(page), check_(check) {}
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
  void OnEvent(const Event& e) override;
  void BeginTree(const Event& e);
  void TreeRowShown(const Event& e);
  void Explain(const Event& e, PageExplanation& why) const;
  std::string NameOf(NameId id) const { return std::string(world_.Name(id)); }

  SandboxWorld& world_;
  SandboxDriver driver_;
  Transcript& out_;
  HtmlReport* page_;
  ModelCheck* check_;
  int index_ = 0;                     // of the command playing
  const Command* command_ = nullptr;  // the one playing
  std::size_t width_ = 0;             // of the draw being written
};

}  // namespace vek_sandbox
