// Steps the reference models with each command a session plays and
// compares every observable the driver reports with what they say: the
// pixmap calls of every display, the redraw requests, the result codes, the
// cache's answers and switch, the compass calls, g_bIsOneQuadrantActivated,
// the end-of-transaction subscription, the references held on components
// and containers, host faults, exceptions, and the components left alive.
//
// For each command, with a driver that plays into this check (alone or
// beside other listeners):
//   check.Before(command, index);        // the models take the command
//   driver.Run(command, listener);       // the events are compared as they come
//   check.Ask(driver);                   // the host's state and references
//   check.After();
// and at the end:
//   check.BeforeEnd(driver.Exited()); driver.EndOfScript(listener); check.Ask(driver); check.After();
//   driver.Finish(listener); check.AtFinish();
// The first disagreement is kept (Found); the models are not stepped
// further once there is one. One on the references held shows in no
// transcript: it is kept apart (Quiet) while the session goes on.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ColoringModel.h"
#include "FaultModel.h"
#include "LockCacheModel.h"
#include "SandboxDriver.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "UtilitiesModel.h"

namespace vek_sandbox {

struct ModelDisagreement {
  int command = -1;  // index of the command where module and model part; -1: at the end
  int line = 0;      // its script line; 0: at the end
  std::string what;  // the observable
  std::string module, model;
};

class ModelCheck final : public DriverListener {
public:
  enum class Scope {
    Touched,     // references of what each command names or changes (any session size)
    Everything,  // references of every component and container after every command
  };
  // The observable of a command the models do not know: not compared.
  static constexpr const char* kCannotFollow = "model";

  ModelCheck(const SandboxWorld& world, Scope scope);
  ModelCheck(const ModelCheck&) = delete;
  ModelCheck& operator=(const ModelCheck&) = delete;

  void Before(const Command& c, int index);
  void OnEvent(const Event& e) override;
  // Has the driver report what After compares.
  void Ask(SandboxDriver& driver);
  void After();
  void BeforeEnd(bool exited);
  void AtFinish();

  bool Failed() const { return found_.has_value(); }
  const std::optional<ModelDisagreement>& Found() const { return found_; }
  const std::optional<ModelDisagreement>& Quiet() const { return quiet_; }
  // The one to report: the first loud one, else the quiet one.
  std::optional<ModelDisagreement> Outcome() const { return found_ ? found_ : quiet_; }
  const vek_model::ColoringModel& Coloring() const { return coloring_; }
  // The line of the colouring a window's record holds now (0: none).
  int ColoredAt(NameId window) const;
  // The command that last cleared g_bIsOneQuadrantActivated in the models
  // (line 0: none did).
  struct FlagClear {
    Verb verb = Verb::Blank;
    NameId window = kNoName;
    int line = 0;
  };
  const FlagClear& LastFlagClear() const { return flagClear_; }

private:
  struct WindowFacts {
    unsigned refused = 0;         // Bit(Refusable) of each interface it refuses
    std::vector<int> containers;  // what it hands out
    // The code chosen for each query of kRefusable (none: as at first).
    std::optional<long> queries[std::size(kRefusable)];
    bool Refuses(Refusable r) const { return (refused & Bit(r)) != 0; }
    // What the window's query for the interface returns.
    long QueryResult(Refusable r) const;
  };
  // What a component's queries and GetIdentificator return, where chosen.
  struct ComponentFacts {
    std::optional<long> redraw, component, identificator;
  };
  // How the models step with each verb: one row a verb (ModelCheck.cpp). A
  // verb without a row is one they cannot follow.
  struct StepRow {
    Verb verb = Verb::Count;
    void (ModelCheck::*step)(const Command& c) = nullptr;  // null: nothing changes
  };
  static const VerbTable<StepRow>& Steps();

  void Part(const std::string& what, const std::string& module, const std::string& model);
  void PartQuietly(const std::string& what, const std::string& module, const std::string& model);
  void StepOpen(const Command& c);
  void StepAnswers(const Command& c);
  void StepHost(const Command& c);
  void StepComponentAnswers(const Command& c);
  void StepHostService(const Command& c);
  void OnPassed(const Event& e);
  void StepClose(const Command& c);
  void StepRegister(const Command& c);
  void StepUnregister(const Command& c);
  void StepComponent(const Command& c);
  void StepLoadUnload(const Command& c);
  void StepContainer(const Command& c);
  void StepNode(const Command& c);
  void StepColor(const Command& c);
  void StepReset(const Command& c);
  void StepLockUnlock(const Command& c);
  void StepRedeliver(const Command& c);
  void StepRefresh(const Command& c);
  void StepEndTransaction(const Command& c);
  void StepRead(const Command& c);
  void StepWrite(const Command& c);
  void StepLateType(const Command& c);
  void StepCheckType(const Command& c);
  void StepExit(const Command& c);
  void StepReload(const Command& c);
  void StepLookup(const Command& c);
  // What a command disturbed by the heap faults or a raise leaves uncertain.
  void CacheTouched(const std::vector<NameId>& ids, bool tableBefore, bool rewritten);
  void OnFaults(const Event& e);
  bool CacheLooseFor(NameId component) const;
  void OnResult(const Event& e);
  void OnRow(const Event& e);
  void OnCompass(const Event& e);
  void OnCompassTarget(const Event& e);
  void OnReferences(const Event& e);
  void OnState(const Event& e);
  void Publish();
  int RememberedReferences(NameId component) const;
  vek_model::CacheReading Read(NameId component);
  void ExpectDisplay(const Event& e, const std::vector<int>& candidates, std::vector<std::string>& expected) const;
  void CompareDisplay(const Event& e);
  void CompareRead(const CacheAnswer& got, const vek_model::CacheReading& expected, NameId component);
  void ExpectRedraws(const std::vector<int>& asked);
  vek_model::CacheComponent CacheKey(NameId id) const;
  std::vector<vek_model::CacheComponent> CacheKeys(const std::vector<NameId>& ids) const;
  bool Resolves(const std::string& key) const;
  std::string NameOf(NameId id) const;
  int& HostReferences(NameId id);
  void Watch(NameId id);
  void WatchComponents();

  const SandboxWorld& world_;
  Scope scope_;
  vek_model::ColoringModel coloring_;
  vek_model::LockCacheModel cache_;
  std::unordered_map<NameId, WindowFacts> windows_;
  std::unordered_map<NameId, std::string> plm_;                 // components with a PLM identity
  std::unordered_map<std::string, std::vector<NameId>> byPlm_;  // the same, by identity
  std::vector<unsigned char> noRedraw_;                         // by component id
  std::vector<unsigned char> unresolvable_;                     // by component id: not in the 3D space
  std::vector<int> hostReferences_;                             // held by the sandbox's world, by id
  std::unordered_map<std::string, bool> lateTypes_;
  // The notification kept for a redeliver.
  int keptId_ = 0, notifications_ = 0;
  std::vector<NameId> keptIds_;
  bool keptLock_ = false;
  vek_model::NotificationAnswers keptAnswers_;
  std::string keptUser_;
  // The notification the module holds as the last one it looked at.
  int rememberedId_ = -1;
  std::vector<NameId> rememberedIds_;
  // What the application answers now.
  bool eventManager_ = true, refreshEvents_ = true, space_ = true;
  long eventManagerResult_ = 0, spaceResult_ = 0, resolveResult_ = 0;
  bool spaceWithFailure_ = false;
  std::unordered_map<NameId, ComponentFacts> componentFacts_;
  // What the driver told of the host: the current layout, PSD_NO_RESERVE_CACHE.
  int currentLayout_ = vek_model::kNull;
  bool noReserveCache_ = false;
  NameId drawn_ = kNoName;  // the window whose tree is being drawn
  // The command being played, and what it must show.
  const Command* command_ = nullptr;
  int index_ = -1, line_ = 0;
  std::optional<vek_model::CacheReading> expectedRead_;
  std::optional<long> expectedResult_;
  std::optional<std::string> expectedModule_;  // what a reload or a lookup must tell
  std::optional<vek_model::Activation> expectedCompass_;
  NameId compassWindow_ = kNoName;
  std::vector<std::pair<NameId, int>> expectedRedraws_, gotRedraws_;  // of the command playing
  std::vector<NameId> watched_;                                       // whose references to compare after the command
  std::vector<unsigned char> isWatched_;
  std::unordered_map<NameId, int> coloredAt_;
  FlagClear flagClear_;
  bool holdsNothing_ = false;
  // The module's allocations that may fail and the host calls that may
  // raise: what the driver said of the next command, and of the one playing.
  vek_model::FaultModel faults_;
  bool memoryNext_ = false, raiseNext_ = false;
  bool disturbed_ = false, raising_ = false;
  std::optional<ModelDisagreement> found_, quiet_;
};

}  // namespace vek_sandbox
