/*
 * Plays script commands against the module through the host and reports what can be observed as
 * Events to the listener passed with each public call. Start sets the host up, Run finds the
 * command's method in the table of Plays(), and Finish ends the script and takes the host's set-up
 * down again. Calls that play a command into the module go through Guarded, which turns an
 * exception into an event. What piles up meanwhile (redraw requests, pixmap and compass calls,
 * host records, counters, faults) is told by AfterCommand, in a fixed order and sorted by id where
 * addresses could change the order. The world owns the objects; the driver keeps how much of each
 * host record it has already told.
 */
#include "SandboxDriver.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <utility>

#include "SessionFaults.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKPLMLockCacheServices.h"
#include "WindowContainerAccess.h"

// A notification of a class derived from the lock/unlock one, under a class
// name of its own: not a lock or an unlock.
class VEKSandboxLockUnlockNotification : public VEKDRUNavLockUnlockNotification {
  VEK_DECLARE_METACLASS(VEKSandboxLockUnlockNotification)
public:
  using VEKDRUNavLockUnlockNotification::VEKDRUNavLockUnlockNotification;
};
VEK_DEFINE_CLASS_METACLASS(VEKSandboxLockUnlockNotification, VEKDRUNavLockUnlockNotification, "VEKSandbox")

namespace vek_sandbox {

namespace {

// The type on which Start declares the module's two window extensions; Finish removes them under
// the same name.
constexpr const char* kWindowType = "VEKFrmWindow";
// What the sandbox puts in getCacheValue's outputs, to see whether they were written.
constexpr const char* kUnset = "<unset>";

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

std::string Listed(const std::vector<std::string>& names) { return names.empty() ? "no component" : Join(names); }

std::string QuotedList(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const auto& t : texts) quoted.push_back(std::string(1, '"').append(t).append(1, '"'));
  // Appended, not "[" + ...: GCC 12 warns wrongly (-Wrestrict) about that at -O2.
  return std::string("[").append(Join(quoted)).append("]");
}

// A pointer returned here carries the reference QueryInterface took, so the caller must Release
// it. hr is handed back as well, because a failed query is reported with its code.
VEKIPLMCompassTreeUpdate* TreeUpdateOf(VEKFrmWindow* window, HRESULT& hr) {
  void* out = nullptr;
  hr = window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out);
  if (hr < 0 || !out) return nullptr;
  // The void pointer is read as a VEKBaseUnknown first and cast down from there; a direct cast
  // from void* would skip any adjustment between the two types.
  return static_cast<VEKIPLMCompassTreeUpdate*>(static_cast<VEKBaseUnknown*>(out));
}

VEKBaseUnknown* MakeTreeUpdateAdapter() { return new VEKAuthoringCompassTreeUpdateAdapter; }

// The IID of each interface of kRefusable, in its order.
const IID* const kRefusableIids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                                     &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
// Catches a missing or extra entry at compile time. The order is not checked: the table is indexed
// by the value of Refusable, so it has to follow kRefusable by hand.
static_assert(std::size(kRefusableIids) == std::size(kRefusable));

// Keeps an absent text apart from an empty one: null is told as the bare word, an empty text as a
// pair of quotes.
std::string Text(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : std::string("null"); }
std::string ClassOf(const VEKMetaClass* meta) { return meta && meta->GetName() ? meta->GetName() : ""; }

// The environment variables the module reads.
const char* const kModuleVariables[] = {"PSD_NO_RESERVE_CACHE"};

}  // namespace

SandboxDriver::~SandboxDriver() {
  // The redraw listener captures this driver, so a driver destroyed between Start and Finish must
  // take it back, or the host would call into a dead object.
  if (started_ && !finished_) VEKHostTesting::SetRedrawListener(nullptr);
}

// Runs one call into the module and returns true when it came back. When it raised, a Raised event
// tells how and the result is false, which callers use to skip a result that was not produced.
// Commands go on after a raise, so references taken before the call have to be released by the
// caller in both cases.
template <class F>
bool SandboxDriver::Guarded(const std::string& what, F&& call) {
  Event e;
  e.kind = EventKind::Raised;
  e.call = what;
  try {
    const vek_faults::SessionFaults::InModuleCall armed;  // the host call armed to raise, if any
    call();
    return true;
  } catch (const VEKNullVarError&) {
    // This type has the first handler, so it keeps its own words whatever class it derives from.
    e.text = what + " raised the host's null-handle error";
  } catch (const std::exception& error) {
    e.text = what + " raised an error: " + error.what();
  } catch (...) {
    e.text = what + " raised an unknown exception";
  }
  Emit(e);
  return false;
}

void SandboxDriver::Note(std::string text) {
  Event e;
  e.text = std::move(text);
  Emit(e);
}

// Reports what a module call returned. The call's bare name goes in e.call and the wording with
// its arguments in e.text, so a listener can match the first without parsing the second.
void SandboxDriver::ResultOf(const std::string& call, std::string text, long code) {
  Event e;
  e.kind = EventKind::Result;
  e.call = call;
  e.text = std::move(text);
  e.code = code;
  Emit(e);
}

void SandboxDriver::Start(DriverListener& listener) {
  listener_ = &listener;
  started_ = true;
  // Read before the session makes anything, so that Finish can report the difference: 12 live
  // components here and 12 after the release give 0 left.
  baseline_ = VEKHostTesting::LiveComponents();
  // Faults recorded before this session are skipped. The two metaclass records have no such line,
  // since the entries from the module's load are to be told.
  faultsSeen_ = VEKHostTesting::HostFaults().size();
  VEKDictionary::AddExtension(kWindowType, IID_VEKIGraphContainerAccess, WindowContainerAccess::Make);
  VEKDictionary::AddExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate, MakeTreeUpdateAdapter);
  VEKNavEventManager::SetPresent(true);
  VEKNavEventManager::Instance();
  VEKHostTesting::OpenSession();
  VEKHostTesting::SetCurrentLayout(world_.NewLayout());
  // The request is only queued here, while the module's call is still running; Repaint handles the
  // queue after the command.
  VEKHostTesting::SetRedrawListener([this](VEKBaseUnknown* object) { redrawRequests_.push_back(object); });
  // Taken after the set-up above, so ReportHostChanges tells what the commands change and not what
  // Start did.
  last_ = Counters();
  ReportRecords();  // what the module's load passed
  ReportLayout();
  // Tells the starting value also when the variable is absent, so a listener knows the environment
  // before the first command.
  for (const char* name : kModuleVariables) ReportEnvironment(name);
}

// How each verb is played. A verb without a row is a comment or a blank
// line: nothing to play.
const VerbTable<SandboxDriver::Play>& SandboxDriver::Plays() {
  using D = SandboxDriver;
  // Whose compass calls are reported: the verb's own (the compass utilities
  // report them before their result), or those after any command.
  constexpr bool kOwnCompassCalls = true, kCompassCallsAfter = false;
  // Verbs that come in pairs share a method which looks at c.verb again: Load and Unload, Lock and
  // Unlock, Write and WriteOrReset, SetEnv and UnsetEnv, Activate and RefreshCompass. A new verb
  // needs a row here, or Run returns without playing it.
  static const VerbTable<Play> plays = {
      {Verb::Layout, &D::Layout, kCompassCallsAfter},
      {Verb::Open, &D::Open, kCompassCallsAfter},
      {Verb::Close, &D::Close, kCompassCallsAfter},
      {Verb::Focus, &D::Focus, kCompassCallsAfter},
      {Verb::Register, &D::Register, kCompassCallsAfter},
      {Verb::Unregister, &D::Unregister, kCompassCallsAfter},
      {Verb::Component, &D::Component, kCompassCallsAfter},
      {Verb::Unload, &D::LoadUnload, kCompassCallsAfter},
      {Verb::Load, &D::LoadUnload, kCompassCallsAfter},
      {Verb::Container, &D::Container, kCompassCallsAfter},
      {Verb::Node, &D::Node, kCompassCallsAfter},
      {Verb::Color, &D::Color, kCompassCallsAfter},
      {Verb::Reset, &D::Reset, kCompassCallsAfter},
      {Verb::Draw, &D::Draw, kCompassCallsAfter},
      {Verb::Display, &D::Display, kCompassCallsAfter},
      {Verb::Lock, &D::LockUnlock, kCompassCallsAfter},
      {Verb::Unlock, &D::LockUnlock, kCompassCallsAfter},
      {Verb::Redeliver, &D::Redeliver, kCompassCallsAfter},
      {Verb::Refresh, &D::Refresh, kCompassCallsAfter},
      {Verb::EndTransaction, &D::EndTransaction, kCompassCallsAfter},
      {Verb::Read, &D::Read, kCompassCallsAfter},
      {Verb::Write, &D::Write, kCompassCallsAfter},
      {Verb::WriteOrReset, &D::Write, kCompassCallsAfter},
      {Verb::SetEnv, &D::SetEnv, kCompassCallsAfter},
      {Verb::UnsetEnv, &D::SetEnv, kCompassCallsAfter},
      {Verb::Activate, &D::Activate, kOwnCompassCalls},
      {Verb::RefreshCompass, &D::Activate, kOwnCompassCalls},
      {Verb::LateType, &D::LateType, kCompassCallsAfter},
      {Verb::CheckType, &D::CheckType, kCompassCallsAfter},
      {Verb::Exit, &D::ExitCommand, kCompassCallsAfter},
      {Verb::Answers, &D::Answers, kCompassCallsAfter},
      {Verb::Host, &D::HostAnswers, kCompassCallsAfter},
      {Verb::ComponentAnswers, &D::ComponentAnswers, kCompassCallsAfter},
      {Verb::HostService, &D::HostService, kCompassCallsAfter},
      {Verb::Reload, &D::Reload, kCompassCallsAfter},
      {Verb::Lookup, &D::Lookup, kCompassCallsAfter},
      {Verb::Memory, &D::Memory, kCompassCallsAfter},
      {Verb::Raise, &D::Raise, kCompassCallsAfter},
  };
  return plays;
}

// Plays one command and reports its effects before returning. The command is not const because
// Color empties its list of items, so whoever needs those items has to read them before Run.
void SandboxDriver::Run(Command& c, DriverListener& listener) {
  listener_ = &listener;
  const Play* row = Plays().Find(c.verb);
  if (!row) return;
  vek_faults::SessionFaults::CommandStarts();
  if (row->play) (this->*row->play)(c);
  // Stays between CommandStarts and CommandEnds: the repaints done here call the module too, and
  // count as part of the same command for the faults.
  AfterCommand(&c);
  vek_faults::SessionFaults::CommandEnds();
  // Comes after CommandEnds, because the event also tells what is armed for the next command.
  ReportFaults(c);
}

// Tells what the command left behind. c is null at the end of the script, where no verb has
// reported the compass calls, so they are reported here.
void SandboxDriver::AfterCommand(const Command* c) {
  // Has to come before the stray calls: a repaint takes the pixmap calls of the nodes it displays,
  // and what is left afterwards was made outside a display.
  Repaint();
  std::vector<NameId> touched = world_.TakeTouchedNodes();
  // Sorted by id, so the events come in the same order from run to run.
  std::sort(touched.begin(), touched.end());
  ReportStrayCalls(touched);
  // Activate and RefreshCompass have already told their compass calls ahead of their result, so
  // they are left out here.
  if (const Play* row = c ? Plays().Find(c->verb) : nullptr; !row || !row->reportsCompass) {
    // Only a window whose compass was handed out can have been called.
    std::vector<NameId> watched = world_.TakeWatchedWindows();
    std::sort(watched.begin(), watched.end());
    ReportCompassCalls(watched);
  }
  ReportHostChanges();
  ReportRecords();
  ReportHostFaults();
}

// What the host recorded of the metaclass calls since the last report.
void SandboxDriver::ReportRecords() {
  const auto& requests = VEKHostTesting::MetaObjectRequests();
  // The index lives on between calls, so an entry is told once: with 3 seen and 5 recorded,
  // entries 3 and 4 are told now.
  for (; metaObjectsSeen_ < requests.size(); ++metaObjectsSeen_) {
    const VEKHostTesting::MetaObjectRequest& r = requests[metaObjectsSeen_];
    Event e;
    e.kind = EventKind::MetaObjectRequested;
    e.passed.className = r.className;
    e.passed.extendedName = r.extendedName;
    e.passed.frameworkName = r.frameworkName;
    e.passed.base = ClassOf(r.base);
    e.passed.typeOfClass = r.typeOfClass;
    e.passed.instanceSize = r.instanceSize;
    Emit(e);
  }
  const auto& made = VEKHostTesting::MetaClassConstructions();
  for (; metaClassesSeen_ < made.size(); ++metaClassesSeen_) {
    const VEKHostTesting::MetaClassConstruction& m = made[metaClassesSeen_];
    Event e;
    e.kind = EventKind::MetaClassMade;
    e.passed.className = m.className;
    e.passed.base = ClassOf(m.base);
    e.passed.second = ClassOf(m.second);
    e.passed.typeOfClass = m.typeOfClass;
    // Compares addresses: true when the class id passed was the module's own identifier object,
    // not merely an equal value.
    e.passed.classIdIsAccess = m.classIdAddress == VEKHostTesting::AddressOf(&IID_VEKIGraphContainerAccess);
    Emit(e);
  }
}

// Pixmap calls made outside a display the sandbox asked for (those it asked
// for were taken as they were shown), of these nodes in this order.
void SandboxDriver::ReportStrayCalls(const std::vector<NameId>& nodes) {
  for (NameId n : nodes) {
    Event e;
    e.kind = EventKind::Pixmaps;
    e.pixmaps = PixmapCause::Stray;
    e.subject = n;
    e.calls = world_.TakeCalls(n);
    // A touched node whose calls were already taken by a display or a repaint has none left, and
    // gives no event.
    if (!e.calls.empty()) Emit(e);
  }
}

void SandboxDriver::ReportCompassCalls(const std::vector<NameId>& windows) {
  for (NameId w : windows) {
    Event e;
    e.kind = EventKind::Compass;
    e.subject = w;
    // The swap leaves the host's list empty, so the same calls are not told again after the next
    // command.
    e.calls.swap(VEKHostTesting::CompassCalls(world_.Window(w)));
    if (!e.calls.empty()) Emit(e);
  }
}

void SandboxDriver::ReportLayout() {
  Event e;
  e.kind = EventKind::Layout;
  e.code = world_.LayoutIndex(VEKFrmLayout::GetCurrentLayout());
  Emit(e);
}

void SandboxDriver::ReportEnvironment(const char* name) {
  Event e;
  e.kind = EventKind::Environment;
  e.text = name;
  const char* value = std::getenv(name);
  // Tells an empty value from an absent one: NAME set to nothing gives code 1 with an empty
  // e.call, an unset NAME gives code 0.
  e.code = value ? 1 : 0;
  if (value) e.call = value;
  Emit(e);
}

void SandboxDriver::Layout(Command& c) {
  if (c.name == kNone) {
    VEKHostTesting::SetCurrentLayout(nullptr);
    Note("no current layout");
  } else {
    VEKHostTesting::SetCurrentLayout(world_.NewLayout());
    Note("a new layout is current");
  }
  // Reported in both branches as the world's index of the layout, so listeners can follow it
  // without comparing addresses.
  ReportLayout();
}

void SandboxDriver::Register(Command& c) {
  Guarded("RegisterWindow", [&] { VEKCompassInTreeEnabler::RegisterWindow(world_.Window(c.id)); });
}

void SandboxDriver::Unregister(Command& c) {
  Guarded("UnregisterWindow", [&] { VEKCompassInTreeEnabler::UnregisterWindow(world_.Window(c.id)); });
}

void SandboxDriver::Component(Command& c) {
  const bool placed = world_.AddComponent(c.id, c.plm, c.redraw, c.resolvable, c.far);
  // A component placed the ordinary way needs no note. For a far one there are three outcomes
  // below: placed far, made but placed near, or not made at all for lack of memory, in which case
  // world_.Component gives null.
  if (!c.far) return;
  if (placed)
    Note(c.name + " is placed far: its address shares its low 32 bits with every other far component's");
  else if (world_.Component(c.id))
    Note(c.name + " cannot be placed far (no free page there): it is placed near");
  else
    Note(c.name + " cannot be placed far: the host had no memory for it");
}

void SandboxDriver::Reload(Command&) {
  Event e;
  e.kind = EventKind::Module;
  e.call = "reload";
  // The module's import of the nothrow operator new is given back before
  // the unload, and patched again in what the load brings if it was.
  vek_faults::SessionFaults::ModuleUnloading();
  // The words are kept in the event until the allocations have been dealt with, so a note about
  // them comes before the reload's own event.
  e.text = module_.Reload();
  std::string why;
  if (!vek_faults::SessionFaults::ModuleLoaded(&g_bIsOneQuadrantActivated, why))
    Note("the module's allocations can no longer be made to fail: " + why);
  Emit(e);
}

void SandboxDriver::Lookup(Command& c) {
  Event e;
  e.kind = EventKind::Module;
  e.call = "lookup";
  e.text = ModuleSteps::Lookup(c.name);
  Emit(e);
}

void SandboxDriver::LoadUnload(Command& c) {
  const bool load = c.verb == Verb::Load;
  // The component is null when the host had no memory for it; the switch is then skipped and only
  // the note is told.
  if (VEKPLMComponent* comp = world_.Component(c.id)) VEKHostTesting::SetResolvable(comp, load);
  Note(c.name + (load ? " resolves in the 3D space again" : " no longer resolves in the 3D space"));
}

void SandboxDriver::Container(Command& c) { world_.AddContainer(c.id, c.ids); }

void SandboxDriver::Node(Command& c) { world_.AddNode(c.id, c.containerId, c.objectId, c.icon, c.parentId); }

void SandboxDriver::EndTransaction(Command&) {
  // Told before the call, so that whatever the module does in response follows its cause in the
  // transcript.
  Note("the application ends the transaction");
  Guarded("the end of the transaction", [] { VEKHostTesting::EndTransaction(VEKApplication::MainApplication()); });
}

void SandboxDriver::CheckType(Command& c) {
  unsigned char found = 0;
  if (Guarded("CheckQuadrantImplementation",
              [&] { found = VEKCompassNavigatorUtilities::CheckQuadrantImplementation(VEKString(c.name.c_str())); }))
    ResultOf("CheckQuadrantImplementation", "CheckQuadrantImplementation(\"" + c.name + "\")", found);
}

namespace {
std::string Ordinal(long n) {
  // The teens take "th" whatever their last digit: 1st, 2nd and 23rd, but 11th, 12th and 113th.
  const long tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}
}  // namespace

void SandboxDriver::Memory(Command& c) {
  using vek_faults::SessionFaults;
  std::string why;
  // Every setting but Ok needs the module's allocations to be under control first. When that
  // fails, the reason is told and nothing is armed; Ok only lifts earlier settings and can skip
  // the step.
  if (c.memory != MemoryFault::Ok && !SessionFaults::Ensure(&g_bIsOneQuadrantActivated, why))
    return Note("the module's allocations cannot be made to fail: " + why);
  switch (c.memory) {
    case MemoryFault::Ok:
      SessionFaults::Ok();
      return Note("the module's allocations succeed again");
    case MemoryFault::FailFrom:
      // Counts allocations from now on: with 3, the next two succeed and the third and those after
      // it fail.
      SessionFaults::FailFrom(c.count);
      return Note("the module's allocations fail from its " + Ordinal(c.count) + " next one on");
    case MemoryFault::FailNext:
      SessionFaults::FailNext(c.count);
      return Note("the module's next " + std::to_string(c.count) + " allocation(s) fail");
    case MemoryFault::FailFor:
      // Counts commands instead of allocations, unlike the two cases above.
      SessionFaults::FailForCommands(static_cast<int>(c.count));
      return Note("the module's allocations fail during the next " + std::to_string(c.count) + " command(s)");
  }
}

void SandboxDriver::Raise(Command& c) {
  // Only arms the raise. It can happen during a later call made through Guarded, whose
  // InModuleCall object marks that the module is being called.
  vek_faults::SessionFaults::RaiseAt(c.count);
  Note("the " + Ordinal(c.count) + " host call the module makes in the next command raises");
}

// What the heap faults and the raise seam did to the command, in notes, and
// for the models.
void SandboxDriver::ReportFaults(const Command& c) {
  using vek_faults::SessionFaults;
  Event e;
  e.kind = EventKind::Faults;
  // Memory and Raise only set the faults up, so they do not count as disturbed themselves, even
  // while something is armed.
  e.faults.disturbed = c.verb != Verb::Memory && c.verb != Verb::Raise && SessionFaults::Disturbed();
  e.faults.failures = static_cast<long>(SessionFaults::Failures());
  e.faults.raised = SessionFaults::Raised();
  e.faults.memoryNext = SessionFaults::ArmedForNext();
  e.faults.raiseNext = SessionFaults::RaiseForNext();
  if (e.faults.failures > 0) Note(std::to_string(e.faults.failures) + " of the module's allocations failed");
  // The Raise command is left out because its count is meant for the command after it; telling now
  // that the call was not reached would be too early.
  if (SessionFaults::RaiseArmed() && c.verb != Verb::Raise)
    Note(e.faults.raised ? "the armed host call raised" : "the armed host call was not reached");
  // A command that ran undisturbed with nothing armed for the next one gives no event, which keeps
  // ordinary sessions free of them.
  if (e.faults.disturbed || e.faults.memoryNext || e.faults.raiseNext) Emit(e);
}

void SandboxDriver::SetEnv(Command& c) {
#if defined(_WIN32)
  // The C run-time of Windows holds no empty value: NAME= removes NAME.
  _putenv_s(c.name.c_str(), c.verb == Verb::UnsetEnv ? "" : c.value.c_str());
#else
  if (c.verb == Verb::UnsetEnv)
    unsetenv(c.name.c_str());
  else
    setenv(c.name.c_str(), c.value.c_str(), 1);
#endif
  // What the environment holds now, as the module will find it.
  const char* now = std::getenv(c.name.c_str());
  // Read back from the environment, not repeated from the command, so the note tells what really
  // holds, also where an empty value removes the name.
  if (!now)
    Note(c.name + " is not in the environment");
  else
    Note(c.name + "=" + now + " is in the environment");
  ReportEnvironment(c.name.c_str());
}

// Makes the window refuse exactly the interfaces whose bits are set in refused, and returns those
// entries of kRefusable for the caller's notes.
std::vector<const RefusableInterface*> SandboxDriver::SetRefusals(VEKFrmWindow* window, unsigned refused) {
  std::vector<const RefusableInterface*> out;
  for (const RefusableInterface& i : kRefusable) {
    const IID& iid = *kRefusableIids[static_cast<std::size_t>(i.which)];
    VEKHostTesting::ClearQueryResult(window, iid);  // refusals set anew forget the codes chosen
    if (refused & Bit(i.which)) {
      VEKHostTesting::RefuseInterface(window, iid);
      out.push_back(&i);
    } else {
      // Interfaces outside the mask are made to answer again, so a later command with a smaller
      // mask lifts the earlier refusals.
      VEKHostTesting::AnswerInterface(window, iid);
    }
  }
  return out;
}

void SandboxDriver::Open(Command& c) {
  VEKFrmWindow* window = world_.WindowNamed(c.id);
  if (!window) return Note("no memory for the window " + c.name);
  // Done before the window is opened, so the refusals already hold when the module hears of
  // WINDOW_CREATED. They are also set when the window turns out to be open or no layout is
  // current.
  for (const RefusableInterface* i : SetRefusals(window, c.refused))
    Note(c.name + " refuses " + std::string(i->interface));
  if (world_.OpenIn(c.id)) return Note(c.name + " is open already");
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return Note("no current layout: " + c.name + " cannot open");
  Note("the layout sends WINDOW_CREATED; " + c.name + " is current");
  // Recorded before the module is called: if the handler raises, the window still counts as open
  // and can be closed by a later command.
  world_.SetOpenIn(c.id, layout);
  Guarded("WINDOW_CREATED", [&] { VEKHostTesting::OpenWindow(layout, window); });
}

// What a window answers from now on; an open window keeps its place.
void SandboxDriver::Answers(Command& c) {
  VEKFrmWindow* window = world_.Window(c.id);
  if (!window) return Note("no window " + c.name + " (no memory for it)");
  // The refusals have to come before the query codes: SetRefusals clears the chosen codes, so in
  // the other order it would undo the codes given in the same command.
  if (c.refuseGiven) {
    std::string refused;
    for (const RefusableInterface* i : SetRefusals(window, c.refused))
      refused.append(refused.empty() ? "" : ",").append(i->word);
    Note(c.name + (refused.empty() ? " answers every interface" : " refuses " + refused));
  }
  for (const RefusableInterface& i : kRefusable)
    if (const std::optional<long>& code = c.queryResults[static_cast<std::size_t>(i.which)]) {
      const IID& iid = *kRefusableIids[static_cast<std::size_t>(i.which)];
      // Lifts a refusal first, so that the code chosen on the next line is what the query gives.
      VEKHostTesting::AnswerInterface(window, iid);
      VEKHostTesting::SetQueryResult(window, iid, static_cast<HRESULT>(*code));
      Note("its query for " + std::string(i.interface) + " on " + c.name + " gives " + HexCode(*code));
    }
  if (c.updateGiven) {
    VEKHostTesting::SetUpdateBehaviorResult(window, static_cast<HRESULT>(c.updateResult));
    Note("UpdateBehavior on " + c.name + " gives " + HexCode(c.updateResult));
  }
}

// What a component answers from now on.
void SandboxDriver::ComponentAnswers(Command& c) {
  VEKPLMComponent* component = world_.Component(c.id);
  if (!component) return Note("no component " + c.name + " (no memory for it)");
  // An option that was not given keeps its earlier setting, so these three can be changed one at a
  // time.
  if (c.redrawQuery) {
    VEKHostTesting::SetQueryResult(component, IID_VEKIRedrawEvent, static_cast<HRESULT>(*c.redrawQuery));
    Note("its query for VEKIRedrawEvent on " + c.name + " gives " + HexCode(*c.redrawQuery));
  }
  if (c.componentQuery) {
    VEKHostTesting::SetQueryResult(component, IID_VEKIPLMComponent, static_cast<HRESULT>(*c.componentQuery));
    Note("its query for VEKIPLMComponent on " + c.name + " gives " + HexCode(*c.componentQuery));
  }
  if (c.identificatorResult) {
    VEKHostTesting::SetIdentificatorResult(component, static_cast<HRESULT>(*c.identificatorResult));
    Note("GetIdentificator on " + c.name + " gives " + HexCode(*c.identificatorResult));
  }
}

// The host makes a lock cache service of its own, asks its class name and
// destroys it.
void SandboxDriver::HostService(Command&) {
  VEKPLMLockCacheServices* service = nullptr;
  if (!Guarded("the VEKPLMLockCacheServices constructor", [&] { service = new VEKPLMLockCacheServices; })) return;
  // A null service without an exception means the allocation failed; there is then nothing to ask
  // or to destroy.
  if (!service) return Note("no memory for a VEKPLMLockCacheServices of the host's");
  Note("the host makes a VEKPLMLockCacheServices of its own");
  if (const VEKHostTesting::CommandConstruction* made = VEKHostTesting::ConstructedWith(service)) {
    Event e;
    e.kind = EventKind::CommandMade;
    e.passed.nullParent = made->parent == 0;
    e.passed.name = made->name;
    Note(std::string("its command base: parent ") + (made->parent ? "not null" : "null") + ", name " +
         Text(made->name));
    Emit(e);
  }
  // Remembers how many requests were recorded before IsA, so the loop below tells only those that
  // IsA caused, and among them only those for the service's own class name.
  const std::size_t requests = VEKHostTesting::MetaObjectRequests().size();
  std::string name;
  if (Guarded("IsA", [&] { name = service->IsA() ? service->IsA() : "null"; })) Note("its class name: " + name);
  const auto& asked = VEKHostTesting::MetaObjectRequests();
  for (std::size_t i = requests; i < asked.size(); ++i)
    if (asked[i].className == std::optional<std::string>(VEKPLMLockCacheServices::ClassName())) {
      const VEKHostTesting::MetaObjectRequest& r = asked[i];
      Note("fct_RetrieveMetaObject(" + Text(r.className) + ", " + std::to_string(r.typeOfClass) + ", " +
           (ClassOf(r.base).empty() ? "null" : ClassOf(r.base)) + ", " + Text(r.extendedName) + ", " +
           Text(r.frameworkName) + ", " +
           (r.instanceSize == sizeof(VEKPLMLockCacheServices) ? std::string("the size of a service")
                                                              : std::to_string(r.instanceSize) + " bytes") +
           ")");
    }
  // Gives back the reference the service got when it was made; the host took no other one here.
  Guarded("the VEKPLMLockCacheServices destructor", [&] { service->Release(); });
  Note("the host destroys it");
}

// What the application answers from now on.
void SandboxDriver::HostAnswers(Command& c) {
  // The setting has three states: 0 takes the manager away, 1 makes sure there is one, and any
  // other value leaves it as it is.
  if (c.eventManager == 0) {
    VEKNavEventManager::SetPresent(false);
    Note("the application has no navigation event manager");
  } else if (c.eventManager == 1) {
    // Read before SetPresent, because afterwards there would be no telling a manager that stayed
    // from a new one.
    const bool had = VEKNavEventManager::Instance() != nullptr;
    VEKNavEventManager::SetPresent(true);
    VEKNavEventManager::Instance();
    Note(had ? "the navigation event manager stays" : "the application has a new navigation event manager");
  }
  // A negative value means that the option was not given; the same holds for the space below.
  if (c.refreshEvents >= 0) {
    VEKHostTesting::SetAnswersRefreshEvents(VEKHostTesting::OpenSession(), c.refreshEvents == 1);
    Note(std::string("the session ") + (c.refreshEvents ? "answers" : "refuses") + " VEKIRefreshEvents");
  }
  if (c.space >= 0) {
    VEKHostTesting::SetResolutionSpaceAvailable(c.space == 1);
    Note(std::string("the 3D space ") + (c.space ? "can" : "cannot") + " be had");
  }
  using VEKHostTesting::HostCall;
  const struct {
    // Refers to the command's own optionals, so the table is good only while c is alive; it does
    // not outlive this method.
    const std::optional<long>& code;
    HostCall call;
    const char* name;
  } calls[] = {{c.eventManagerResult, HostCall::GetEventManager, "GetEventManager"},
               {c.spaceResult, HostCall::GetResolutionSpace, "GetResolutionSpace"},
               {c.resolveResult, HostCall::Resolve, "Resolve"}};
  // Updated before the loop, since the GetResolutionSpace row combines it with the code.
  if (c.spaceWithFailure >= 0) spaceWithFailure_ = c.spaceWithFailure == 1;
  for (const auto& [code, call, name] : calls) {
    // Covers a command that changes only whether the space comes with a failure: the code is then
    // taken from spaceResult_, which remembers the last one given.
    if (call == HostCall::GetResolutionSpace && !code && c.spaceWithFailure >= 0) {
      // The same code as before, with or without the space.
      VEKHostTesting::SetCallResult(call, static_cast<HRESULT>(spaceResult_), spaceWithFailure_);
      Note(std::string("a failing GetResolutionSpace hands out ") + (spaceWithFailure_ ? "the space" : "nothing"));
      continue;
    }
    if (!code) continue;
    if (call == HostCall::GetResolutionSpace) spaceResult_ = *code;
    // Code 0 normally takes the override away. For GetResolutionSpace with the space handed out on
    // failure it is set as a code instead, so that the switch stays with the call.
    if (*code == 0 && !(call == HostCall::GetResolutionSpace && spaceWithFailure_))
      VEKHostTesting::ClearCallResult(call);
    else
      VEKHostTesting::SetCallResult(call, static_cast<HRESULT>(*code),
                                    call == HostCall::GetResolutionSpace && spaceWithFailure_);
    // The addition appears for negative codes only, because those are the failures the switch is
    // about.
    Note(std::string(name) + " gives " + HexCode(*code) +
         (call == HostCall::GetResolutionSpace && spaceWithFailure_ && *code < 0 ? ", with the space" : ""));
  }
}

void SandboxDriver::Close(Command& c) {
  // The window is closed in the layout it was opened in, which need not be the current one. Null
  // means it is not open, and the module is not called.
  VEKFrmLayout* layout = world_.OpenIn(c.id);
  if (!layout) return Note(c.name + " is not open");
  Note("the layout sends WINDOW_DELETED; " + c.name + " closes");
  // Cleared before the call, so the window counts as closed even if the module raises while
  // handling it.
  world_.SetOpenIn(c.id, nullptr);
  Guarded("WINDOW_DELETED", [&] { VEKHostTesting::CloseWindow(layout, world_.Window(c.id)); });
}

void SandboxDriver::Focus(Command& c) {
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return Note("no current layout");
  // A focus without a name takes the current window away; this is different from naming a window
  // that is not open, which changes nothing.
  if (c.name.empty()) {
    VEKHostTesting::SetCurrentWindow(layout, nullptr);
    return Note("no current window");
  }
  if (world_.OpenIn(c.id) != layout) return Note(c.name + " is not open in the current layout");
  VEKHostTesting::SetCurrentWindow(layout, world_.Window(c.id));
  Note(c.name + " is current");
}

// Gets the tree update interface for Color and Reset. Null has already been reported with the
// query's code, so callers just return; that code can be a success when the query handed out
// nothing. Otherwise the caller owns a reference.
VEKIPLMCompassTreeUpdate* SandboxDriver::TreeUpdate(NameId window) {
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(world_.Window(window), hr);
  if (!update) {
    Event e;
    e.kind = EventKind::NoTreeUpdate;
    e.subject = window;
    e.code = hr;
    Emit(e);
  }
  return update;
}

void SandboxDriver::Color(Command& c) {
  VEKIPLMCompassTreeUpdate* update = TreeUpdate(c.id);
  if (!update) return;
  // The host's lists are made from the parsed items, which are let go before
  // the module's call: beyond those lists, only the objects' ids are kept.
  VEKListPtrVEKBaseUnknown objects;
  VEKRawCollint red, green, blue, t;
  // Maps a value's position to its list: an item with the values 10, 20, 30, 1 adds 10 to red, 20
  // to green, 30 to blue and 1 to t. An item with fewer values leaves the later lists shorter,
  // which lets a script pass lists of unequal length.
  VEKRawCollint* arrays[] = {&red, &green, &blue, &t};
  std::vector<NameId> listed;
  listed.reserve(c.colors.size());
  for (const ColorItem& item : c.colors) {
    objects.Append(world_.Component(item.id));
    listed.push_back(item.id);
    for (std::size_t k = 0; k < item.values.size(); ++k) arrays[k]->Append(item.values[k]);
  }
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // From here on c.colors is empty, and the text below is built from listed.
  std::vector<ColorItem>().swap(c.colors);
  long result = 0;
  bool ok = Guarded("SetTreeRGBTForQuadrant", [&] {
    result = update->SetTreeRGBTForQuadrant(c.nullList ? nullptr : &objects, red, green, blue, t);
  });
  // Released before ok is looked at, so a call that raised does not leave the reference behind.
  update->Release();
  if (!ok) return;
  std::string what = "SetTreeRGBTForQuadrant(";
  what += c.nullList ? "null list" : "[";
  for (std::size_t i = 0; i < listed.size(); ++i)
    what.append(i ? "," : "").append(listed[i] == kNoName ? kNull : world_.Name(listed[i]));
  if (!c.nullList) {
    what += "]";
    int n = objects.Size();
    // The sizes are told only when one of them differs from the number of objects: three objects
    // with two green values add ", 3 red, 2 green, 3 blue, 3 T".
    if (red.Size() != n || green.Size() != n || blue.Size() != n || t.Size() != n)
      what += ", " + std::to_string(red.Size()) + " red, " + std::to_string(green.Size()) + " green, " +
              std::to_string(blue.Size()) + " blue, " + std::to_string(t.Size()) + " T";
  }
  what += ")";
  ResultOf("SetTreeRGBTForQuadrant", std::move(what), result);
}

void SandboxDriver::Reset(Command& c) {
  VEKIPLMCompassTreeUpdate* update = TreeUpdate(c.id);
  if (!update) return;
  long result = 0;
  bool ok = Guarded("ResetTreeRGBTForQuadrant", [&] { result = update->ResetTreeRGBTForQuadrant(); });
  // As in Color, the reference goes back whether or not the call raised.
  update->Release();
  if (ok) ResultOf("ResetTreeRGBTForQuadrant", "ResetTreeRGBTForQuadrant()", result);
}

// Asks the module to display one node and returns the pixmap calls that this made. Draw and
// Repaint both use it, so a drawn row and a repainted node go through the same module entry.
std::vector<std::string> SandboxDriver::DisplayNode(NameId node) {
  VEKGraphNode* n = world_.Node(node);
  if (!n) return {"no node (no memory for it)"};
  VEKListValVEKBaseUnknown_var candidates;
  // A node that stands for no component is displayed with an empty candidate list, not with a null
  // entry.
  if (world_.ObjectOf(node) != kNoName) candidates.Append(VEKBaseUnknown_var(world_.Component(world_.ObjectOf(node))));
  Guarded("NodeIconDisplay2",
          [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n, VEKHostTesting::DefaultIcon(n)); });
  // Taken even when the call raised: calls made before the raise belong to this display, and would
  // otherwise be reported as stray after the command.
  return world_.TakeCalls(node);
}

void SandboxDriver::Draw(Command& c) {
  const std::vector<TreeRow> rows = world_.TreeOf(c.id);
  Event begin;
  begin.kind = EventKind::TreeBegin;
  begin.subject = c.id;
  // Points to the local rows, so a listener may use the tree during the drawing but must not keep
  // the pointer after TreeEnd.
  begin.tree = &rows;
  Emit(begin);
  Event e;
  // One event serves all the rows, so each field has to be set again for each row.
  e.kind = EventKind::Row;
  for (const TreeRow& r : rows) {
    e.subject = r.node;
    e.depth = r.depth;
    e.calls = DisplayNode(r.node);
    if (VEKGraphNode* n = world_.Node(r.node)) {
      e.icon = n->GetNodePixmap().Str();
      e.secondary = n->GetNodeSecondaryPixmap().Str();
      e.defaultIcon = &VEKHostTesting::DefaultIcon(n).Str();
    } else {
      // Needed because the event is reused: without it a row whose node is missing would show the
      // icons of the row before it.
      e.icon.clear();
      e.secondary.clear();
      e.defaultIcon = nullptr;
    }
    // Looked up after DisplayNode has taken the row's pixmap calls. A node without a component
    // gets the default look.
    e.lock = LockOf(world_.ObjectOf(r.node));
    Emit(e);
  }
  Event end;
  end.kind = EventKind::TreeEnd;
  end.subject = c.id;
  Emit(end);
}

void SandboxDriver::Display(Command& c) {
  VEKGraphNode* n = world_.Node(c.id);
  if (!n) return Note("node " + c.name + ": no node (no memory for it)");
  const VEKUnicodeString& icon = VEKHostTesting::DefaultIcon(n);
  if (c.via == DisplayVia::Single) {
    // This form takes one candidate, so the command must name at least one component; front() on
    // an empty list would be undefined.
    VEKBaseUnknown* candidate = world_.Component(c.ids.front());
    Guarded("NodeIconDisplay", [&] { VEKCompassInTreeEnabler::NodeIconDisplay(candidate, n, icon); });
  } else {
    std::vector<NameId> ids = c.ids;
    // By default the candidate is the node's own component, or none if it has none; the other list
    // form passes the ids of the command as they stand, repeats included.
    if (c.via == DisplayVia::Default && world_.ObjectOf(c.id) != kNoName) ids = {world_.ObjectOf(c.id)};
    if (c.via == DisplayVia::Default && world_.ObjectOf(c.id) == kNoName) ids.clear();
    VEKListValVEKBaseUnknown_var candidates;
    for (NameId id : ids) candidates.Append(VEKBaseUnknown_var(world_.Component(id)));
    Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n, icon); });
  }
  Event e;
  e.kind = EventKind::Pixmaps;
  e.pixmaps = PixmapCause::Display;
  e.subject = c.id;
  // Reported even when there were no calls, unlike stray ones: that a display asked for changed
  // nothing is a result in itself.
  e.calls = world_.TakeCalls(c.id);
  e.defaultIcon = &icon.Str();
  Emit(e);
}

void SandboxDriver::LockUnlock(Command& c) {
  // The number handed to the notification's constructor: 1 for a lock, 0 for an unlock.
  const int operation = c.verb == Verb::Lock ? 1 : 0;
  VEKListPtrVEKIPLMComponent components;
  for (NameId id : c.ids) components.Append(world_.Component(id));
  VEKDRUNavLockUnlockNotification* notification =
      c.derived ? new VEKSandboxLockUnlockNotification(components, operation, VEKUnicodeString(c.user.c_str()))
                : new VEKDRUNavLockUnlockNotification(components, operation, VEKUnicodeString(c.user.c_str()));
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  if (!notification || !manager) {
    // With no manager to publish it, the notification has no further use, and the reference from
    // its creation is given back here. It is not kept, so a later redeliver still finds the one
    // before it.
    if (notification) notification->Release();
    return Note("no navigation event manager to publish the notification");
  }
  VEKHostTesting::SetListObjectsResult(notification, static_cast<HRESULT>(c.listResult));
  if (c.listResult != 0) Note("its ListObjects answers " + HexCode(c.listResult));
  if (c.derived) Note("it is a VEKSandboxLockUnlockNotification, a class derived from VEKDRUNavLockUnlockNotification");
  // Has to come before the Release below: the world's hold is what keeps the pointer good for the
  // publishing here and for a later Redeliver.
  world_.KeepNotification(notification);
  notification->Release();  // the world holds it now
  Note(std::string("the navigation event manager publishes ") + (operation ? "a lock" : "an unlock") + " of " +
       Listed(c.names) + " by " + c.user);
  Guarded("the lock/unlock notification", [&] { manager->Publish(notification); });
}

void SandboxDriver::Redeliver(Command&) {
  // This is the same object as before, not a copy, so the module sees a notification at an address
  // it has already met. The world keeps its hold, and nothing is released here.
  VEKNotification* last = world_.LastNotification();
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  // The same words are told when the manager is missing, even if a notification was kept.
  if (!last || !manager) return Note("no notification has been delivered yet");
  Note("the navigation event manager publishes the last notification again");
  Guarded("the lock/unlock notification", [&] { manager->Publish(last); });
}

void SandboxDriver::Refresh(Command& c) {
  VEKListValVEKBaseUnknown_var objects;
  // Ids are added in the script's order and are not filtered, so a component named twice is in the
  // refresh twice.
  for (NameId id : c.ids) objects.Append(VEKBaseUnknown_var(world_.Component(id)));
  Note("the session publishes a refresh of " + Listed(c.names));
  Guarded("the refresh notification", [&] { VEKHostTesting::Refresh(VEKHostTesting::OpenSession(), objects); });
}

void SandboxDriver::Read(Command& c) {
  // Both outputs start with a marker instead of empty, so that an output the module left alone can
  // be told from one it set to an empty text.
  VEKUnicodeString user(kUnset), status(kUnset);
  long hr = 0;
  if (!Guarded("getCacheValue",
               [&] { hr = VEKPLMLockCacheServices::getCacheValue(world_.Component(c.id), user, status); }))
    return;
  Event e;
  e.kind = EventKind::Result;
  e.call = "getCacheValue";
  e.text = "getCacheValue(" + c.name + ")";
  e.subject = c.id;
  e.code = hr;
  e.answer.result = hr;
  // An output that still holds the marker stays unset in the answer, while an empty text written
  // by the module is reported as an empty text.
  if (status.Str() != kUnset) e.answer.lockStatus = status.Str();
  if (user.Str() != kUnset) e.answer.lockUser = user.Str();
  Emit(e);
}

void SandboxDriver::Write(Command& c) {
  VEKListPtrVEKIPLMComponent components;
  VEKListValVEKUnicodeString users, statuses;
  // The three lists are filled independently, so a script can pass more components than users or
  // statuses and see how the module answers.
  for (NameId id : c.ids) components.Append(world_.Component(id));
  for (const std::string& u : c.users) users.Append(VEKUnicodeString(u.c_str()));
  for (const std::string& s : c.statuses) statuses.Append(VEKUnicodeString(s.c_str()));
  long hr = 0;
  std::string call = c.verb == Verb::Write ? "setValues" : "setOrResetValues";
  // The lambda picks the entry from the verb, as the call's name above does, so a raise and a
  // result are both told under the entry that was used.
  bool ok = Guarded(call, [&] {
    hr = c.verb == Verb::Write ? VEKPLMLockCacheServices::setValues(components, users, statuses)
                               : VEKPLMLockCacheServices::setOrResetValues(components, users, statuses,
                                                                           static_cast<unsigned char>(c.set));
  });
  if (!ok) return;
  std::string args = "[" + Join(c.names) + "], " + QuotedList(c.users) + ", " + QuotedList(c.statuses);
  if (c.verb == Verb::WriteOrReset) args += ", " + std::to_string(c.set);
  ResultOf(call, call + "(" + args + ")", hr);
}

void SandboxDriver::Activate(Command& c) {
  // Tells the listener before the call which window is current and what its UpdateBehavior will
  // give, so it can work out what to expect. Without a layout or a current window, count keeps its
  // default and no window is named.
  Event target;
  target.kind = EventKind::CompassTarget;
  if (VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout())
    if (VEKFrmWindow* w = layout->GetCurrentWindow()) {
      target.subject = world_.WindowOf(w);
      target.count = 1;
      target.code = VEKHostTesting::UpdateBehaviorResult(w);
    }
  Emit(target);
  long hr = 0;
  std::string call, text;
  bool ok;
  if (c.verb == Verb::Activate) {
    call = "ActivateQuadrantById";
    text = "ActivateQuadrantById(\"" + c.name + "\", \"" + c.value + "\")";
    ok = Guarded(call, [&] {
      hr = VEKCompassNavigatorUtilities::ActivateQuadrantById(VEKString(c.name.c_str()), VEKString(c.value.c_str()));
    });
  } else {
    call = "RefreshCompass";
    text = "RefreshCompass(\"" + c.name + "\")";
    ok = Guarded(call, [&] { hr = VEKCompassNavigatorUtilities::RefreshCompass(VEKString(c.name.c_str())); });
  }
  // Reported here, ahead of the result and also after a raise; AfterCommand leaves the compass
  // calls of these two verbs alone.
  std::vector<NameId> watched = world_.TakeWatchedWindows();
  std::sort(watched.begin(), watched.end());
  ReportCompassCalls(watched);
  if (ok) ResultOf(call, std::move(text), hr);
}

void SandboxDriver::LateType(Command& c) {
  if (c.rendering) {
    VEKDictionary::AddExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering,
                                VEKQuadrantRenderingImpl::Make);
    Note(c.name + " is declared with a quadrant rendering implementation");
  } else {
    VEKDictionary::RemoveExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
    Note(c.name + " is declared without a quadrant rendering implementation");
  }
  // Noted for both forms, so Finish can take the declaration back; a type declared twice is simply
  // removed twice.
  lateTypes_.push_back(c.name);
}

void SandboxDriver::ExitCommand(Command&) { Exit(); }

// Runs the exit handlers first and the delayed destructions second. The two are guarded apart: if
// the handlers raise, their count stays 0 and the destructions still run.
void SandboxDriver::Exit() {
  Note("the host exits");
  int handlers = 0, destroyed = 0;
  Guarded("an exit handler", [&] { handlers = VEKHostTesting::RunExitHandlers(); });
  Note("exit handlers run: " + std::to_string(handlers));
  Guarded("a delayed destruction", [&] { destroyed = VEKHostTesting::RunDelayedDestructions(); });
  Note("delayed destructions: " + std::to_string(destroyed));
  // Keeps EndOfScript from exiting a second time when the script had an exit command of its own.
  exited_ = true;
}

void SandboxDriver::ReportReferences(const std::vector<NameId>* ids, DriverListener& listener) {
  listener_ = &listener;
  // One event for all of them: this runs after every command, over every
  // component and container of the session.
  Event e;
  e.kind = EventKind::References;
  auto report = [&](NameId id) {
    const VEKBaseUnknown* object = world_.Object(id);
    // An id with no object behind it, for instance when the host had no memory for it, is passed
    // over without an event.
    if (!object) return;
    e.subject = id;
    e.count = static_cast<long>(VEKHostTesting::RefCount(object));
    Emit(e);
  };
  // A list limits the report to those ids; null means every component and then every container.
  if (ids) {
    for (NameId id : *ids) report(id);
    return;
  }
  world_.ForEachOf(NameKind::Component, report);
  world_.ForEachOf(NameKind::Container, report);
}

void SandboxDriver::ReportState(DriverListener& listener) {
  listener_ = &listener;
  Event e;
  e.kind = EventKind::State;
  e.state.flag = static_cast<int>(g_bIsOneQuadrantActivated);
  // If the call raises, that is told as an event of its own, and the state still goes out with
  // cacheActive at its default.
  Guarded("isLockCacheActive", [&] { e.state.cacheActive = VEKPLMLockCacheServices::isLockCacheActive() != 0; });
  e.state.transactionSubscriptions = VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1);
  Emit(e);
}

// Plays the exit for a script that did not ask for it. It does nothing once the host has exited,
// so it may be called on its own before Finish, which calls it again.
void SandboxDriver::EndOfScript(DriverListener& listener) {
  listener_ = &listener;
  if (exited_) return;
  Event e;
  e.kind = EventKind::EndOfScript;
  Emit(e);
  Exit();
  // Passes no command, so the compass calls made during the exit are reported as well.
  AfterCommand(nullptr);
}

void SandboxDriver::Finish(DriverListener& listener) {
  EndOfScript(listener);
  // A last look at everything, once: calls the module made through a node or
  // a compass it kept beyond the command that handed it out.
  ReportStrayCalls(world_.AllOf(NameKind::Node));
  ReportCompassCalls(world_.Windows());
  // Removed before the world lets go of its objects, so that the release queues no redraws which
  // nobody would repaint.
  VEKHostTesting::SetRedrawListener(nullptr);
  // The world has to give up its references before the live components are counted below, or its
  // own objects would be counted as left over.
  world_.Release();
  VEKHostTesting::CloseSession();
  VEKNavEventManager::SetPresent(false);
  // Put back because a Host command may have switched it off, and the setting belongs to the host,
  // not to this driver.
  VEKHostTesting::SetResolutionSpaceAvailable(true);
  VEKDictionary::RemoveExtension(kWindowType, IID_VEKIGraphContainerAccess);
  VEKDictionary::RemoveExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate);
  for (const std::string& type : lateTypes_)
    VEKDictionary::RemoveExtension(type.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
  // A second look after AfterCommand's, for the faults that the release and the closing above
  // brought out.
  ReportHostFaults();
  Event left;
  left.kind = EventKind::LiveLeft;
  // Counts against the baseline from Start: components that were alive before the session are not
  // held against it.
  left.count = VEKHostTesting::LiveComponents() - baseline_;
  Emit(left);
  // Tells the destructor that the redraw listener is already gone.
  finished_ = true;
}

// Redraw only invalidates, as in a real host: the nodes are drawn again once
// the module's call has returned. The module asks in the order of its object
// index, which follows addresses; repainting in the order the components were
// made keeps the session the same from run to run.
void SandboxDriver::Repaint() {
  if (redrawRequests_.empty()) return;
  std::vector<const VEKBaseUnknown*> requests;
  // The queue is emptied before anything is displayed: a redraw the module asks for during these
  // displays goes into the new queue and waits for the next Repaint, so this loop cannot feed
  // itself.
  requests.swap(redrawRequests_);
  std::vector<NameId> asked;
  asked.reserve(requests.size());
  // Requests for objects that the world does not know as components are dropped.
  for (const VEKBaseUnknown* object : requests)
    if (NameId id = world_.ComponentOf(object); id != kNoName) asked.push_back(id);
  std::sort(asked.begin(), asked.end());
  // Goes through the sorted ids in runs of equal ones: 4, 4, 7 gives one Redraw for 4 with count 2
  // and one for 7 with count 1.
  for (std::size_t i = 0; i < asked.size();) {
    std::size_t j = i;
    while (j < asked.size() && asked[j] == asked[i]) ++j;
    Event e;
    e.kind = EventKind::Redraw;
    e.subject = asked[i];
    e.count = static_cast<long>(j - i);
    Emit(e);
    // The nodes are displayed once per component, however often its redraw was asked for.
    for (NameId n : world_.NodesShowing(asked[i])) {
      Event shown;
      shown.kind = EventKind::Pixmaps;
      shown.pixmaps = PixmapCause::Repaint;
      shown.subject = n;
      shown.calls = DisplayNode(n);
      if (const VEKGraphNode* node = world_.Node(n)) shown.defaultIcon = &VEKHostTesting::DefaultIcon(node).Str();
      Emit(shown);
    }
    i = j;
  }
}

// Asks the cache what it says of a component, for the rows of a drawn tree. The state tells apart
// a node without a component, a cache switched off, a read that raised and a read that answered.
LockLook SandboxDriver::LockOf(NameId component) {
  LockLook look;
  if (component == kNoName) return look;
  look.state = LockLook::CacheOff;
  if (!VEKPLMLockCacheServices::isLockCacheActive()) return look;
  VEKUnicodeString user, status;
  long hr = E_FAIL;
  try {
    // Caught here and not through Guarded: a raise becomes the look's state instead of an event,
    // and no InModuleCall is made for a read the script did not ask for.
    hr = VEKPLMLockCacheServices::getCacheValue(world_.Component(component), user, status);
  } catch (...) {
    look.state = LockLook::Unreadable;
    return look;
  }
  look.state = LockLook::Read;
  look.answer.result = hr;
  // Here the outputs start empty, so an empty text counts as not given, unlike in Read, where the
  // marker keeps the two apart.
  if (!status.Str().empty()) look.answer.lockStatus = status.Str();
  if (!user.Str().empty()) look.answer.lockUser = user.Str();
  return look;
}

// The values are matched to the fields of HostCounters by position, so their order here must
// follow the order of the fields.
SandboxDriver::HostCounters SandboxDriver::Counters() const {
  return {static_cast<int>(g_bIsOneQuadrantActivated), VEKHostTesting::CallbackCount(),
          VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1), VEKHostTesting::ExitHandlerCount(),
          VEKHostTesting::PendingDelayedDestructions()};
}

void SandboxDriver::ReportHostChanges() {
  HostCounters now = Counters();
  auto report = [&](const char* what, int before, int after) {
    // Only a changed counter gives an event, with the old value in code and the new one in count:
    // a flag going from 0 to 1 is told as code 0, count 1.
    if (before == after) return;
    Event e;
    e.kind = EventKind::HostChange;
    e.text = what;
    e.code = before;
    e.count = after;
    Emit(e);
  };
  report("g_bIsOneQuadrantActivated", last_.flag, now.flag);
  report("host callbacks", last_.callbacks, now.callbacks);
  report("end-of-transaction subscriptions", last_.transactionSubscribers, now.transactionSubscribers);
  report("exit handlers", last_.exitHandlers, now.exitHandlers);
  report("delayed destructions pending", last_.delayed, now.delayed);
  // Replaced after all five are compared, so the next command is measured against this one and not
  // against the start.
  last_ = now;
}

void SandboxDriver::ReportHostFaults() {
  const auto& faults = VEKHostTesting::HostFaults();
  // faultsSeen_ was set in Start and moves on with each fault told, so the report in Finish
  // continues where the last command's stopped.
  for (; faultsSeen_ < faults.size(); ++faultsSeen_) {
    Event e;
    e.kind = EventKind::HostFault;
    e.text = faults[faultsSeen_];
    Emit(e);
  }
}

}  // namespace vek_sandbox
