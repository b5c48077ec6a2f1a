// Plays parsed commands against the host stand-in and the module, and
// writes what happened to the transcript. Everything happens when the
// script says so: notifications, redraws and transaction ends included.
#pragma once

#include <string>
#include <vector>

#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "Transcript.h"
#include "TreeSnapshot.h"

namespace vek_sandbox {

class SandboxRunner {
public:
  SandboxRunner(SandboxWorld& world, Transcript& transcript) : world_(world), out_(transcript) {}
  SandboxRunner(const SandboxRunner&) = delete;
  SandboxRunner& operator=(const SandboxRunner&) = delete;

  // The application starts: its window extensions, a session, a layout.
  void Start();
  void Run(const Command& command);
  // The host exits if the script did not say so, the sandbox gives back what
  // it made, and components still alive are reported.
  void Finish();

  const std::vector<TreeSnapshot>& Snapshots() const { return snapshots_; }

private:
  struct HostCounters {
    int flag, callbacks, transactionSubscribers, exitHandlers, delayed;
  };

  void Dispatch(const Command& c);
  void Open(const Command& c);
  void Close(const Command& c);
  void Focus(const Command& c);
  void Color(const Command& c);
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
  std::string DisplayNode(NodeEntry& node);  // NodeIconDisplay2 with the node's object
  std::string LockStatus(const std::string& component, bool forPage);
  void ReportCompassCalls();
  void ReportHostChanges();
  HostCounters Counters() const;
  // Runs a call into the module; an exception it lets out is reported.
  template <class F>
  bool Guarded(const std::string& what, F&& call);

  SandboxWorld& world_;
  Transcript& out_;
  std::vector<TreeSnapshot> snapshots_;
  std::vector<std::string> lateTypes_;
  std::vector<const VEKBaseUnknown*> redrawRequests_;
  HostCounters last_{};
  long baseline_ = 0;
  bool exited_ = false;
};

}  // namespace vek_sandbox
