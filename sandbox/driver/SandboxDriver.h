// Plays parsed commands against the host stand-in and the module, and tells
// what happened as events: the one place that drives the host. Everything
// happens when the script says so: notifications, redraws and transaction
// ends included.
//
// To play a session:
//   SandboxWorld world(names);        // the NameTable the commands' ids refer to
//   SandboxDriver driver(world);
//   driver.Start(listener);
//   for (each command) driver.Run(command, listener);  // in script order
//   driver.Finish(listener);         // the host exits if the script did not say so
// The listener sees each event as it happens and may keep what it needs:
// an event's texts and lists live only for the call. A command costs what
// it touches: nothing walks every node or window (Finish aside).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ModuleSteps.h"
#include "SandboxScript.h"
#include "SandboxWorld.h"
#include "VerbTable.h"

class VEKIPLMCompassTreeUpdate;

namespace vek_sandbox {

enum class EventKind {
  // The host's own account of what it did ("a new layout is current"): text.
  Note,
  // The end of the script came without an exit: the host exits now.
  EndOfScript,
  // A call into the module let an exception out: call, text (the whole account).
  Raised,
  // A call into the module returned: call (the function), text (the call as
  // written, with its arguments), code (what it returned). getCacheValue
  // also has subject (the component) and answer.
  Result,
  // The window does not answer VEKIPLMCompassTreeUpdate: subject, code.
  NoTreeUpdate,
  // Pixmap calls made on a node: subject, calls, and how (pixmaps).
  Pixmaps,
  // A draw: subject (the window), tree (its rows, for their names and
  // depths); then a Row event a node, then TreeEnd.
  TreeBegin,
  // A drawn node: subject, depth, calls (of its display), icon and
  // secondary (what it shows now), lock (what the cache says of its object).
  Row,
  TreeEnd,
  // The module asked a component to redraw: subject, count (times). The
  // Pixmaps events (Repaint) of its nodes follow.
  Redraw,
  // Calls the module made on a window's compass: subject, calls.
  Compass,
  // A host counter changed: text (its name), code (before), count (after).
  HostChange,
  // The host logged a fault during the command: text.
  HostFault,
  // The references a component or container holds after the command:
  // subject, count. Given when asked (SandboxDriver::ReportReferences).
  References,
  // After Finish: count (components still alive beyond those of the start).
  LiveLeft,
  // What the host and the module hold now: state. Given when asked
  // (SandboxDriver::ReportState).
  State,
  // The host's facts that the module reads, for the models (the transcript
  // shows them as notes): each given when it is set, and at Start.
  // The current layout changed: code (its index in the world, -1 none).
  Layout,
  // An environment variable the module reads: text (its name), code (1: it
  // is set, 0: it is not), call (its value).
  Environment,
  // A call of the compass utilities is about to reach the current window:
  // subject (the window; kNoName: there is none), code (what its
  // UpdateBehavior answers).
  CompassTarget,
  // What the module passed the host where the contract fixes the values, as
  // the host recorded them (passed), each given once, when the command that
  // made the call has played (those of the module's load at Start):
  // fct_RetrieveMetaObject, a VEKMetaClass constructed, and a command of
  // the host-service verb constructed.
  MetaObjectRequested,
  MetaClassMade,
  CommandMade,
  // The host's step on the module itself: call ("reload": its file closed
  // and opened again; "lookup": an interface looked up by name in the
  // dictionary), text (what came of it, as the transcript says it).
  Module,
  // The script's memory and raise commands, after a command played while
  // they could act or set them: faults (the transcript shows notes).
  Faults,
};

// What a caller passed, as the host recorded it: the texts (none: null),
// the metaclasses by their class names ("" for none), the kind of class,
// the instance size; whether a metaclass's identifier is the module's
// IID_VEKIGraphContainerAccess itself (by address); a command's parent and
// name.
struct PassedValues {
  std::optional<std::string> className, extendedName, frameworkName, name;
  std::string base, second;
  long typeOfClass = 0;
  std::size_t instanceSize = 0;
  bool classIdIsAccess = false;
  bool nullParent = true;
};

// Why a node got pixmap calls.
enum class PixmapCause {
  Display,  // the `display` command asked
  Repaint,  // the host drew the nodes of a component that asked to redraw
  Stray,    // outside any display the sandbox asked for
};

// What getCacheValue gave; an output left as it was is none.
struct CacheAnswer {
  long result = 0;
  std::optional<std::string> lockStatus, lockUser;
};

// The lock status a drawn node's object has.
struct LockLook {
  enum State { NoComponent, CacheOff, Unreadable, Read } state = NoComponent;
  CacheAnswer answer;  // Read: getCacheValue with outputs that were empty
};

struct HostState {
  int flag = 0;                      // g_bIsOneQuadrantActivated
  bool cacheActive = false;          // isLockCacheActive()
  int transactionSubscriptions = 0;  // to the application's transaction ends
};

// What the module's heap faults and the host's raise seam did to a command,
// and what they will do to the next.
struct FaultsSeen {
  bool disturbed = false;   // the command played with allocations armed to fail or a call to raise
  long failures = 0;        // the module's allocations that failed in it
  bool raised = false;      // the armed host call raised
  bool memoryNext = false;  // the next command plays with allocations armed to fail
  bool raiseNext = false;   // a host call of the next command is armed to raise
};

struct Event {
  EventKind kind = EventKind::Note;
  NameId subject = kNoName;
  std::string call;
  std::string text;
  long code = 0;
  long count = 0;
  int depth = 0;
  PixmapCause pixmaps = PixmapCause::Display;
  std::vector<std::string> calls;
  std::string icon, secondary;
  CacheAnswer answer;
  LockLook lock;
  HostState state;
  FaultsSeen faults;
  const std::vector<TreeRow>* tree = nullptr;
  // Pixmaps of a display or a repaint, and Row: the node's default icon.
  const std::string* defaultIcon = nullptr;
  PassedValues passed;  // MetaObjectRequested, MetaClassMade, CommandMade
};

class DriverListener {
public:
  virtual ~DriverListener() = default;
  virtual void OnEvent(const Event& event) = 0;
};

// Keeps every event, for tests and small sessions.
class EventLog final : public DriverListener {
public:
  void OnEvent(const Event& event) override { events.push_back(event); }
  std::vector<Event> events;
};

class SandboxDriver {
public:
  explicit SandboxDriver(SandboxWorld& world) : world_(world) {}
  SandboxDriver(const SandboxDriver&) = delete;
  SandboxDriver& operator=(const SandboxDriver&) = delete;
  ~SandboxDriver();

  // The application starts: its window extensions, a session, a layout.
  void Start(DriverListener& listener);
  // The command is used up: what it holds is let go as soon as it has been
  // used (a colouring's items once the host's lists are made from them).
  void Run(Command& command, DriverListener& listener);
  // The references these components and containers hold now (null: every
  // one the world made).
  void ReportReferences(const std::vector<NameId>* ids, DriverListener& listener);
  // The host's state: the flag, the cache's switch, the subscriptions.
  void ReportState(DriverListener& listener);
  // The host exits, as at the end of a script that did not say so (nothing
  // when it did).
  void EndOfScript(DriverListener& listener);
  // The host exits if the script did not say so, the sandbox gives back what
  // it made, and components still alive are reported.
  void Finish(DriverListener& listener);

  bool Exited() const { return exited_; }

private:
  struct HostCounters {
    int flag, callbacks, transactionSubscribers, exitHandlers, delayed;
  };

  // How the driver plays each verb: one row a verb (SandboxDriver.cpp).
  struct Play {
    Verb verb = Verb::Count;
    void (SandboxDriver::*play)(Command& c) = nullptr;  // null: nothing to do
    bool reportsCompass = false;                        // it reports the compass calls itself
  };
  static const VerbTable<Play>& Plays();

  void Layout(Command& c);
  void Open(Command& c);
  void Answers(Command& c);
  void HostAnswers(Command& c);
  void ComponentAnswers(Command& c);
  void HostService(Command& c);
  void Reload(Command& c);
  void Lookup(Command& c);
  void Close(Command& c);
  void Focus(Command& c);
  void Register(Command& c);
  void Unregister(Command& c);
  void Component(Command& c);
  void LoadUnload(Command& c);
  void Container(Command& c);
  void Node(Command& c);
  void Color(Command& c);
  void Reset(Command& c);
  void Draw(Command& c);
  void Display(Command& c);
  void LockUnlock(Command& c);
  void Redeliver(Command& c);
  void Refresh(Command& c);
  void EndTransaction(Command& c);
  void Read(Command& c);
  void Write(Command& c);
  void Activate(Command& c);
  void LateType(Command& c);
  void CheckType(Command& c);
  void SetEnv(Command& c);
  void ExitCommand(Command& c);
  void Memory(Command& c);
  void Raise(Command& c);
  void ReportFaults(const Command& c);
  void Exit();
  void AfterCommand(const Command* c);

  // Each interface of kRefusable answered or refused as the set says; the
  // refused ones.
  std::vector<const RefusableInterface*> SetRefusals(VEKFrmWindow* window, unsigned refused);
  // The window's adapter, or null when it answers none (told as an event).
  VEKIPLMCompassTreeUpdate* TreeUpdate(NameId window);
  void ReportLayout();
  void ReportEnvironment(const char* name);
  void Note(std::string text);
  void Emit(Event& e) { listener_->OnEvent(e); }
  void ResultOf(const std::string& call, std::string text, long code);
  std::vector<std::string> DisplayNode(NameId node);  // NodeIconDisplay2 with the node's object
  LockLook LockOf(NameId component);
  void Repaint();
  void ReportStrayCalls(const std::vector<NameId>& nodes);
  void ReportCompassCalls(const std::vector<NameId>& windows);
  void ReportHostChanges();
  void ReportHostFaults();
  void ReportRecords();
  HostCounters Counters() const;
  // Runs a call into the module; an exception it lets out is reported.
  template <class F>
  bool Guarded(const std::string& what, F&& call);

  SandboxWorld& world_;
  DriverListener* listener_ = nullptr;
  std::vector<std::string> lateTypes_;
  ModuleSteps module_;  // the host's handle on the module's file, for reloads
  std::vector<const VEKBaseUnknown*> redrawRequests_;
  HostCounters last_{};
  long baseline_ = 0;
  std::size_t faultsSeen_ = 0;
  std::size_t metaObjectsSeen_ = 0, metaClassesSeen_ = 0;  // of the host's records
  long spaceResult_ = 0;                                   // GetResolutionSpace's chosen result
  bool spaceWithFailure_ = false;                          // and whether a failure hands out the space
  bool started_ = false, exited_ = false, finished_ = false;
};

}  // namespace vek_sandbox
