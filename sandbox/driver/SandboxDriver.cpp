/*
 * Turns parsed commands into calls on the module and on a simulated host, and passes what came of
 * them to a listener as events. Start sets up the host's extensions, session and layout and must
 * come before the first Run; Finish comes last and puts those settings back. In between, Run hands
 * one command to Dispatch, then AfterCommand repaints what the module asked to redraw and reports
 * calls, counter changes and faults that the command left behind. The handlers find windows, nodes
 * and components in world_, and Guarded turns an exception from the module into an event, so the
 * script goes on.
 */
#include "SandboxDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKPLMLockCacheServices.h"
#include "WindowContainerAccess.h"

namespace vek_sandbox {

namespace {

constexpr const char* kWindowType = "VEKFrmWindow";
// What the sandbox puts in getCacheValue's outputs, to see whether they were written.
constexpr const char* kUnset = "<unset>";

// The comma goes before every item but the first, so {"a", "b"} gives a,b and an empty list gives
// an empty string.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

std::string Listed(const std::vector<std::string>& names) { return names.empty() ? "no component" : Join(names); }

// Quotes keep an empty text visible: {"u1", ""} gives ["u1",""], and an empty list gives [].
// Quotes inside a text are not escaped, so the result is for reading and not for parsing back.
std::string QuotedList(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const auto& t : texts) quoted.push_back(std::string(1, '"').append(t).append(1, '"'));
  // Appended, not "[" + ...: GCC 12 warns wrongly (-Wrestrict) about that at -O2.
  return std::string("[").append(Join(quoted)).append("]");
}

// Asks the window for its tree update interface. A non-null result carries a reference that the
// caller must release; on null, hr still holds the answer, which Color and Reset put in their
// NoTreeUpdate event.
VEKIPLMCompassTreeUpdate* TreeUpdateOf(VEKFrmWindow* window, HRESULT& hr) {
  void* out = nullptr;
  hr = window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out);
  if (hr < 0 || !out) return nullptr;
  // A void* may only be cast back to the type it was made from, so this goes through
  // VEKBaseUnknown first and lets the compiler adjust the address on the way down.
  return static_cast<VEKIPLMCompassTreeUpdate*>(static_cast<VEKBaseUnknown*>(out));
}

VEKBaseUnknown* MakeTreeUpdateAdapter() { return new VEKAuthoringCompassTreeUpdateAdapter; }

}  // namespace

// The redraw listener installed by Start captures this. If Finish did not run, it has to be
// removed here, or the host would be left with a callback into a destroyed driver.
SandboxDriver::~SandboxDriver() {
  if (started_ && !finished_) VEKHostTesting::SetRedrawListener(nullptr);
}

// Runs call and returns true if it came back normally. An exception is turned into a Raised event
// and false, so callers keep their result variables at their initial values and use the return
// value to decide whether there is a result to report.
template <class F>
bool SandboxDriver::Guarded(const std::string& what, F&& call) {
  Event e;
  e.kind = EventKind::Raised;
  e.call = what;
  try {
    call();
    return true;
  } catch (const VEKNullVarError&) {
    e.text = what + " raised the host's null-handle error";
  } catch (const std::exception& error) {
    e.text = what + " raised an error: " + error.what();
  } catch (...) {
    e.text = what + " raised an unknown exception";
  }
  Emit(e);
  return false;
}

// Leaves the event's kind at its default, which is what marks it as plain narration.
void SandboxDriver::Note(std::string text) {
  Event e;
  e.text = std::move(text);
  Emit(e);
}

void SandboxDriver::ResultOf(const std::string& call, std::string text, long code) {
  Event e;
  e.kind = EventKind::Result;
  e.call = call;
  e.text = std::move(text);
  e.code = code;
  Emit(e);
}

// The listener is kept by address. The other public entry points replace it with the one they are
// given, so it has to stay alive for as long as events can still be emitted to it.
void SandboxDriver::Start(DriverListener& listener) {
  listener_ = &listener;
  started_ = true;
  // Both marks are taken before the driver makes anything: Finish subtracts this baseline from the
  // live count, and faults recorded earlier are not reported as this run's.
  baseline_ = VEKHostTesting::LiveComponents();
  faultsSeen_ = VEKHostTesting::HostFaults().size();
  // These go in before any window is opened, so that a window can answer both interfaces when the
  // module queries it during WINDOW_CREATED.
  VEKDictionary::AddExtension(kWindowType, IID_VEKIGraphContainerAccess, WindowContainerAccess::Make);
  VEKDictionary::AddExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate, MakeTreeUpdateAdapter);
  VEKNavEventManager::SetPresent(true);
  VEKNavEventManager::Instance();
  VEKHostTesting::OpenSession();
  VEKHostTesting::SetCurrentLayout(world_.NewLayout());
  // Only the address is stored, with no reference taken. Drawing waits until Repaint, after the
  // module's call has returned.
  VEKHostTesting::SetRedrawListener([this](VEKBaseUnknown* object) { redrawRequests_.push_back(object); });
  // Taken last, so that the callbacks and subscriptions of the setup itself do not show up as
  // changes made by the first command.
  last_ = Counters();
}

void SandboxDriver::Run(Command& c, DriverListener& listener) {
  listener_ = &listener;
  // Nothing ran, so AfterCommand is skipped too; redraw requests still waiting stay queued for the
  // next real command.
  if (c.verb == Verb::Comment || c.verb == Verb::Blank) return;
  Dispatch(c);
  AfterCommand(&c);
}

// A null command means the end of the script. The order matters: repainting comes first because it
// calls the module again, and what those calls change must be counted by the reports below as part
// of this command.
void SandboxDriver::AfterCommand(const Command* c) {
  Repaint();
  ReportStrayCalls();
  // Activate has already reported the compass calls for these two verbs, ahead of its own result.
  if (!c || (c->verb != Verb::Activate && c->verb != Verb::RefreshCompass)) ReportCompassCalls();
  ReportHostChanges();
  ReportHostFaults();
}

// Pixmap calls made outside a display the sandbox asked for (those it asked
// for were taken as they were shown), in the order the nodes were declared.
void SandboxDriver::ReportStrayCalls() {
  // Taking the list also clears it for the next command. Nodes whose calls were already taken by
  // DisplayNode or Display yield an empty list here and are passed over.
  std::vector<NameId> touched = world_.TakeTouchedNodes();
  std::sort(touched.begin(), touched.end());
  for (NameId n : touched) {
    Event e;
    e.kind = EventKind::Pixmaps;
    e.pixmaps = PixmapCause::Stray;
    e.subject = n;
    e.calls = world_.TakeCalls(n);
    if (!e.calls.empty()) Emit(e);
  }
}

void SandboxDriver::Dispatch(Command& c) {
  switch (c.verb) {
    case Verb::Layout:
      if (c.name == kNone) {
        VEKHostTesting::SetCurrentLayout(nullptr);
        Note("no current layout");
      } else {
        // Windows opened in an earlier layout stay recorded against that one, so Focus refuses
        // them from here on, while Close still finds the layout they belong to.
        VEKHostTesting::SetCurrentLayout(world_.NewLayout());
        Note("a new layout is current");
      }
      break;
    case Verb::Open:
      Open(c);
      break;
    case Verb::Close:
      Close(c);
      break;
    case Verb::Focus:
      Focus(c);
      break;
    case Verb::Register:
      // There is no result to report; what the registration changed in the host shows up in the
      // counters that AfterCommand compares.
      Guarded("RegisterWindow", [&] { VEKCompassInTreeEnabler::RegisterWindow(world_.Window(c.id)); });
      break;
    case Verb::Unregister:
      Guarded("UnregisterWindow", [&] { VEKCompassInTreeEnabler::UnregisterWindow(world_.Window(c.id)); });
      break;
    case Verb::Component:
      world_.AddComponent(c.id, c.plm, c.redraw, c.resolvable);
      break;
    case Verb::Unload:
      if (VEKPLMComponent* comp = world_.Component(c.id)) VEKHostTesting::SetResolvable(comp, false);
      Note(c.name + " no longer resolves in the 3D space");
      break;
    case Verb::Load:
      if (VEKPLMComponent* comp = world_.Component(c.id)) VEKHostTesting::SetResolvable(comp, true);
      Note(c.name + " resolves in the 3D space again");
      break;
    case Verb::Answers:
      Answers(c);
      break;
    case Verb::Host:
      HostAnswers(c);
      break;
    case Verb::Container:
      world_.AddContainer(c.id, c.ids);
      break;
    case Verb::Node:
      world_.AddNode(c.id, c.containerId, c.objectId, c.icon, c.parentId);
      break;
    case Verb::Color:
      Color(c);
      break;
    case Verb::Reset:
      Reset(c);
      break;
    case Verb::Draw:
      Draw(c);
      break;
    case Verb::Display:
      Display(c);
      break;
    case Verb::Lock:
      LockUnlock(c, 1);
      break;
    case Verb::Unlock:
      LockUnlock(c, 0);
      break;
    case Verb::Redeliver:
      Redeliver();
      break;
    case Verb::Refresh:
      Refresh(c);
      break;
    case Verb::EndTransaction:
      Note("the application ends the transaction");
      Guarded("the end of the transaction", [] { VEKHostTesting::EndTransaction(VEKApplication::MainApplication()); });
      break;
    case Verb::Read:
      Read(c);
      break;
    case Verb::Write:
    case Verb::WriteOrReset:
      Write(c);
      break;
    case Verb::SetEnv:
    case Verb::UnsetEnv:
      SetEnv(c);
      break;
    case Verb::Activate:
    case Verb::RefreshCompass:
      Activate(c);
      break;
    case Verb::LateType:
      LateType(c);
      break;
    // The braces give found its own scope; without them the later cases would jump over its
    // initialization, which C++ does not allow.
    case Verb::CheckType: {
      unsigned char found = 0;
      if (Guarded("CheckQuadrantImplementation", [&] {
            found = VEKCompassNavigatorUtilities::CheckQuadrantImplementation(VEKString(c.name.c_str()));
          }))
        ResultOf("CheckQuadrantImplementation", "CheckQuadrantImplementation(\"" + c.name + "\")", found);
      break;
    }
    case Verb::Exit:
      Exit();
      break;
    // Run returns before dispatching these two; they are listed so that the switch names them as
    // well.
    case Verb::Comment:
    case Verb::Blank:
      break;
  }
}

void SandboxDriver::SetEnv(const Command& c) {
#if defined(_WIN32)
  // The C run-time of Windows holds no empty value: NAME= removes NAME.
  _putenv_s(c.name.c_str(), c.verb == Verb::UnsetEnv ? "" : c.value.c_str());
#else
  // Here an empty value is kept: NAME= leaves the name present with nothing after the equals sign,
  // where Windows drops it. The final 1 makes setenv replace a value that is already there.
  if (c.verb == Verb::UnsetEnv)
    unsetenv(c.name.c_str());
  else
    setenv(c.name.c_str(), c.value.c_str(), 1);
#endif
  // What the environment holds now, as the module will find it.
  const char* now = std::getenv(c.name.c_str());
  if (!now)
    Note(c.name + " is not in the environment");
  else
    Note(c.name + "=" + now + " is in the environment");
}

// The interface answers are set before the checks on the window's state, so they change even when
// the window turns out to be open already or there is no layout to open it in.
void SandboxDriver::Open(const Command& c) {
  VEKFrmWindow* window = world_.WindowNamed(c.id);
  if (!window) return Note("no memory for the window " + c.name);
  // The three tables are parallel and share the index i, so an entry added to one needs its
  // counterpart at the same place in the others. With c.refuse = {"behavior"}, index 1 is refused
  // while 0 and 2 are answered. Interfaces not named are set to answer again, which lifts a
  // refusal made earlier.
  static const IID* const ids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                                   &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
  static const char* const words[] = {"access", "behavior", "customization"};
  static const char* const interfaces[] = {"VEKIGraphContainerAccess", "VEKIPLMCompassBehaviorMngt",
                                           "VEKIPLMCompassQuadrantsCustomizationMngt"};
  for (int i = 0; i < 3; ++i) {
    bool refused = std::find(c.refuse.begin(), c.refuse.end(), words[i]) != c.refuse.end();
    if (!refused) {
      VEKHostTesting::AnswerInterface(window, *ids[i]);
      continue;
    }
    VEKHostTesting::RefuseInterface(window, *ids[i]);
    Note(c.name + " refuses " + interfaces[i]);
  }
  if (world_.OpenIn(c.id)) return Note(c.name + " is open already");
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return Note("no current layout: " + c.name + " cannot open");
  Note("the layout sends WINDOW_CREATED; " + c.name + " is current");
  // Recorded before the host is called, so the world already counts the window as open while the
  // module handles the event, and still does if the handler raises.
  world_.SetOpenIn(c.id, layout);
  Guarded("WINDOW_CREATED", [&] { VEKHostTesting::OpenWindow(layout, window); });
}

// What a window answers from now on; an open window keeps its place.
void SandboxDriver::Answers(const Command& c) {
  VEKFrmWindow* window = world_.Window(c.id);
  if (!window) return Note("no window " + c.name + " (no memory for it)");
  // refuseGiven tells an empty list, which makes the window answer all three interfaces again,
  // from a command that says nothing about them and must leave them alone.
  if (c.refuseGiven) {
    static const IID* const ids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                                     &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
    static const char* const words[] = {"access", "behavior", "customization"};
    std::vector<std::string> refused;
    for (int i = 0; i < 3; ++i) {
      if (std::find(c.refuse.begin(), c.refuse.end(), words[i]) == c.refuse.end()) {
        VEKHostTesting::AnswerInterface(window, *ids[i]);
      } else {
        VEKHostTesting::RefuseInterface(window, *ids[i]);
        refused.emplace_back(words[i]);
      }
    }
    Note(c.name + (refused.empty() ? " answers every interface" : " refuses " + Join(refused)));
  }
  if (c.updateGiven) {
    VEKHostTesting::SetUpdateBehaviorResult(window, static_cast<HRESULT>(c.updateResult));
    // Ten characters and the terminator fit easily. The cast to unsigned shows a negative result
    // by its bit pattern: -2147467259 is printed as 0x80004005.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(c.updateResult));
    Note("UpdateBehavior on " + c.name + " gives " + code);
  }
}

// What the application answers from now on.
void SandboxDriver::HostAnswers(const Command& c) {
  // Each setting is applied on its own. A value other than 0 or 1 here, or a negative one below,
  // means the command did not mention it and the present answer stays.
  if (c.eventManager == 0) {
    VEKNavEventManager::SetPresent(false);
    Note("the application has no navigation event manager");
  } else if (c.eventManager == 1) {
    // Read before SetPresent, since afterwards there would be no telling a manager that was kept
    // from a new one.
    const bool had = VEKNavEventManager::Instance() != nullptr;
    VEKNavEventManager::SetPresent(true);
    VEKNavEventManager::Instance();
    Note(had ? "the navigation event manager stays" : "the application has a new navigation event manager");
  }
  if (c.refreshEvents >= 0) {
    VEKHostTesting::SetAnswersRefreshEvents(VEKHostTesting::OpenSession(), c.refreshEvents == 1);
    Note(std::string("the session ") + (c.refreshEvents ? "answers" : "refuses") + " VEKIRefreshEvents");
  }
  if (c.space >= 0) {
    VEKHostTesting::SetResolutionSpaceAvailable(c.space == 1);
    Note(std::string("the 3D space ") + (c.space ? "can" : "cannot") + " be had");
  }
}

void SandboxDriver::Close(const Command& c) {
  // The layout is the one the window was opened in, which need not be the current one.
  VEKFrmLayout* layout = world_.OpenIn(c.id);
  if (!layout) return Note(c.name + " is not open");
  Note("the layout sends WINDOW_DELETED; " + c.name + " closes");
  // As in Open, the world's record changes first, so a window whose WINDOW_DELETED handler raises
  // still counts as closed and can be opened again.
  world_.SetOpenIn(c.id, nullptr);
  Guarded("WINDOW_DELETED", [&] { VEKHostTesting::CloseWindow(layout, world_.Window(c.id)); });
}

void SandboxDriver::Focus(const Command& c) {
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return Note("no current layout");
  if (c.name.empty()) {
    VEKHostTesting::SetCurrentWindow(layout, nullptr);
    return Note("no current window");
  }
  // A window that is closed, or open in another layout, fails the same test, because OpenIn then
  // gives null or that other layout.
  if (world_.OpenIn(c.id) != layout) return Note(c.name + " is not open in the current layout");
  VEKHostTesting::SetCurrentWindow(layout, world_.Window(c.id));
  Note(c.name + " is current");
}

// Takes the command by non-const reference because it empties c.colors; nothing after this call
// may rely on those items.
void SandboxDriver::Color(Command& c) {
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(world_.Window(c.id), hr);
  if (!update) {
    Event e;
    e.kind = EventKind::NoTreeUpdate;
    e.subject = c.id;
    e.code = hr;
    return Emit(e);
  }
  // The host's lists are made from the parsed items, which are let go before
  // the module's call: beyond those lists, only the objects' ids are kept.
  VEKListPtrVEKBaseUnknown objects;
  VEKRawCollint red, green, blue, t;
  // Value k of an item goes to arrays[k], so an item may hold at most four. One with fewer leaves
  // the later lists shorter: a single object with two values gives one red, one green, no blue and
  // no T. Such uneven lists are passed on as they are, to show how the module answers them.
  VEKRawCollint* arrays[] = {&red, &green, &blue, &t};
  std::vector<NameId> listed;
  listed.reserve(c.colors.size());
  for (const ColorItem& item : c.colors) {
    objects.Append(world_.Component(item.id));
    listed.push_back(item.id);
    for (std::size_t k = 0; k < item.values.size(); ++k) arrays[k]->Append(item.values[k]);
  }
  // Swapping with a temporary frees the memory at once, where clear() would keep the capacity
  // allocated during the call.
  std::vector<ColorItem>().swap(c.colors);
  long result = 0;
  bool ok = Guarded("SetTreeRGBTForQuadrant", [&] {
    result = update->SetTreeRGBTForQuadrant(c.nullList ? nullptr : &objects, red, green, blue, t);
  });
  // Released before ok is looked at, so the reference is given back when the call raised as well.
  update->Release();
  if (!ok) return;
  std::string what = "SetTreeRGBTForQuadrant(";
  what += c.nullList ? "null list" : "[";
  for (std::size_t i = 0; i < listed.size(); ++i)
    what.append(i ? "," : "").append(listed[i] == kNoName ? kNull : world_.Name(listed[i]));
  if (!c.nullList) {
    what += "]";
    // The sizes are spelled out only when they differ from the number of objects. With one object
    // and two values the text ends in ", 1 red, 1 green, 0 blue, 0 T)".
    int n = objects.Size();
    if (red.Size() != n || green.Size() != n || blue.Size() != n || t.Size() != n)
      what += ", " + std::to_string(red.Size()) + " red, " + std::to_string(green.Size()) + " green, " +
              std::to_string(blue.Size()) + " blue, " + std::to_string(t.Size()) + " T";
  }
  what += ")";
  ResultOf("SetTreeRGBTForQuadrant", std::move(what), result);
}

void SandboxDriver::Reset(const Command& c) {
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(world_.Window(c.id), hr);
  if (!update) {
    Event e;
    e.kind = EventKind::NoTreeUpdate;
    e.subject = c.id;
    e.code = hr;
    return Emit(e);
  }
  long result = 0;
  bool ok = Guarded("ResetTreeRGBTForQuadrant", [&] { result = update->ResetTreeRGBTForQuadrant(); });
  // Same order as in Color: the reference from TreeUpdateOf is given back whether or not the call
  // raised.
  update->Release();
  if (ok) ResultOf("ResetTreeRGBTForQuadrant", "ResetTreeRGBTForQuadrant()", result);
}

// Has the module draw one node and returns the pixmap calls this caused. Used by both Draw and
// Repaint. If the module raises, the Raised event goes out before the caller's own event, and the
// calls made up to then are still returned.
std::vector<std::string> SandboxDriver::DisplayNode(NameId node) {
  VEKGraphNode* n = world_.Node(node);
  if (!n) return {"no node (no memory for it)"};
  VEKListValVEKBaseUnknown_var candidates;
  // A node that shows no object is displayed with an empty candidate list, not with a list holding
  // a null.
  if (world_.ObjectOf(node) != kNoName) candidates.Append(VEKBaseUnknown_var(world_.Component(world_.ObjectOf(node))));
  Guarded("NodeIconDisplay2",
          [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n, VEKHostTesting::DefaultIcon(n)); });
  return world_.TakeCalls(node);
}

void SandboxDriver::Draw(const Command& c) {
  const std::vector<TreeRow> rows = world_.TreeOf(c.id);
  Event begin;
  begin.kind = EventKind::TreeBegin;
  begin.subject = c.id;
  // Points at the local list, so it is valid only until Draw returns; a listener that wants the
  // rows later has to copy them.
  begin.tree = &rows;
  Emit(begin);
  Event e;
  e.kind = EventKind::Row;
  for (const TreeRow& r : rows) {
    e.subject = r.node;
    e.depth = r.depth;
    // Displayed first, since the module may change the pixmaps that are read just below.
    e.calls = DisplayNode(r.node);
    if (VEKGraphNode* n = world_.Node(r.node)) {
      e.icon = n->GetNodePixmap().Str();
      e.secondary = n->GetNodeSecondaryPixmap().Str();
    } else {
      // One event is reused for all rows, so without clearing, a missing node would show the icons
      // of the row above it.
      e.icon.clear();
      e.secondary.clear();
    }
    e.lock = LockOf(world_.ObjectOf(r.node));
    Emit(e);
  }
  Event end;
  end.kind = EventKind::TreeEnd;
  end.subject = c.id;
  Emit(end);
}

void SandboxDriver::Display(const Command& c) {
  VEKGraphNode* n = world_.Node(c.id);
  if (!n) return Note("node " + c.name + ": no node (no memory for it)");
  const VEKUnicodeString& icon = VEKHostTesting::DefaultIcon(n);
  if (c.via == DisplayVia::Single) {
    // The single form takes its candidate from the first id, so c.ids must not be empty here.
    VEKBaseUnknown* candidate = world_.Component(c.ids.front());
    Guarded("NodeIconDisplay", [&] { VEKCompassInTreeEnabler::NodeIconDisplay(candidate, n, icon); });
  } else {
    // The ids given are used as they are, in their order and with any repeats, unless the Default
    // form is asked for. That form swaps them for the node's own object, or for an empty list if
    // it shows none.
    std::vector<NameId> ids = c.ids;
    if (c.via == DisplayVia::Default && world_.ObjectOf(c.id) != kNoName) ids = {world_.ObjectOf(c.id)};
    if (c.via == DisplayVia::Default && world_.ObjectOf(c.id) == kNoName) ids.clear();
    VEKListValVEKBaseUnknown_var candidates;
    for (NameId id : ids) candidates.Append(VEKBaseUnknown_var(world_.Component(id)));
    Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n, icon); });
  }
  // Sent even when no call was made: the display was asked for, so an empty list is an answer in
  // itself, unlike in ReportStrayCalls.
  Event e;
  e.kind = EventKind::Pixmaps;
  e.pixmaps = PixmapCause::Display;
  e.subject = c.id;
  e.calls = world_.TakeCalls(c.id);
  Emit(e);
}

// operation is 1 for a lock and 0 for an unlock, both in the notification and in the note.
void SandboxDriver::LockUnlock(const Command& c, int operation) {
  VEKListPtrVEKIPLMComponent components;
  for (NameId id : c.ids) components.Append(world_.Component(id));
  auto* notification = new VEKDRUNavLockUnlockNotification(components, operation, VEKUnicodeString(c.user.c_str()));
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  if (!notification || !manager) {
    if (notification) notification->Release();
    return Note("no navigation event manager to publish the notification");
  }
  // Set before publishing, because the module can ask for the objects while it handles the
  // notification. A negative value makes that request fail.
  VEKHostTesting::SetListObjectsResult(notification, static_cast<HRESULT>(c.listResult));
  if (c.listResult < 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(c.listResult));
    Note(std::string("its ListObjects answers ") + code);
  }
  // The world must hold its own reference before the driver's is released on the next line. That
  // keeps the pointer valid for Publish below and lets Redeliver send it again later.
  world_.KeepNotification(notification);
  notification->Release();  // the world holds it now
  Note(std::string("the navigation event manager publishes ") + (operation ? "a lock" : "an unlock") + " of " +
       Listed(c.names) + " by " + c.user);
  Guarded("the lock/unlock notification", [&] { manager->Publish(notification); });
}

void SandboxDriver::Redeliver() {
  VEKNotification* last = world_.LastNotification();
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  if (!last || !manager) return Note("no notification has been delivered yet");
  Note("the navigation event manager publishes the last notification again");
  // The same object is published a second time, not a copy, so the module meets an address it has
  // seen before.
  Guarded("the lock/unlock notification", [&] { manager->Publish(last); });
}

void SandboxDriver::Refresh(const Command& c) {
  VEKListValVEKBaseUnknown_var objects;
  for (NameId id : c.ids) objects.Append(VEKBaseUnknown_var(world_.Component(id)));
  Note("the session publishes a refresh of " + Listed(c.names));
  Guarded("the refresh notification", [&] { VEKHostTesting::Refresh(VEKHostTesting::OpenSession(), objects); });
}

void SandboxDriver::Read(const Command& c) {
  // The marker tells an output left alone from one set to an empty string: an untouched status is
  // left out of the answer, while an empty one is reported as empty.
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
  if (status.Str() != kUnset) e.answer.lockStatus = status.Str();
  if (user.Str() != kUnset) e.answer.lockUser = user.Str();
  Emit(e);
}

void SandboxDriver::Write(const Command& c) {
  // The three lists are built independently and their lengths are not compared, so two components
  // with one user reach the module exactly like that.
  VEKListPtrVEKIPLMComponent components;
  VEKListValVEKUnicodeString users, statuses;
  for (NameId id : c.ids) components.Append(world_.Component(id));
  for (const std::string& u : c.users) users.Append(VEKUnicodeString(u.c_str()));
  for (const std::string& s : c.statuses) statuses.Append(VEKUnicodeString(s.c_str()));
  long hr = 0;
  std::string call = c.verb == Verb::Write ? "setValues" : "setOrResetValues";
  bool ok = Guarded(call, [&] {
    hr = c.verb == Verb::Write ? VEKPLMLockCacheServices::setValues(components, users, statuses)
                               : VEKPLMLockCacheServices::setOrResetValues(components, users, statuses,
                                                                           static_cast<unsigned char>(c.set));
  });
  if (!ok) return;
  // The text mirrors the arguments: setOrResetValues([a,b], ["u1"], ["s1"], 1) for two components,
  // one user, one status and a set value of 1.
  std::string args = "[" + Join(c.names) + "], " + QuotedList(c.users) + ", " + QuotedList(c.statuses);
  if (c.verb == Verb::WriteOrReset) args += ", " + std::to_string(c.set);
  ResultOf(call, call + "(" + args + ")", hr);
}

void SandboxDriver::Activate(const Command& c) {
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
  // Reported here so that the compass calls come before the result of the call that made them, and
  // also when it raised. AfterCommand leaves them out for these verbs in return.
  ReportCompassCalls();
  if (ok) ResultOf(call, std::move(text), hr);
}

void SandboxDriver::LateType(const Command& c) {
  if (c.rendering) {
    VEKDictionary::AddExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering,
                                VEKQuadrantRenderingImpl::Make);
    Note(c.name + " is declared with a quadrant rendering implementation");
  } else {
    VEKDictionary::RemoveExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
    Note(c.name + " is declared without a quadrant rendering implementation");
  }
  // Remembered in both cases, so Finish can take the extension off again whatever the script
  // declared last. The same name may be in the list more than once.
  lateTypes_.push_back(c.name);
}

// Runs the exit handlers first and the delayed destructions second. Each has its own guard, so an
// exception in the handlers does not stop the destructions; the count then stays 0.
void SandboxDriver::Exit() {
  Note("the host exits");
  int handlers = 0, destroyed = 0;
  Guarded("an exit handler", [&] { handlers = VEKHostTesting::RunExitHandlers(); });
  Note("exit handlers run: " + std::to_string(handlers));
  Guarded("a delayed destruction", [&] { destroyed = VEKHostTesting::RunDelayedDestructions(); });
  Note("delayed destructions: " + std::to_string(destroyed));
  // Keeps EndOfScript from going through the exit a second time when the script already asked for
  // it. It does not stop further commands.
  exited_ = true;
}

void SandboxDriver::ReportReferences(const std::vector<NameId>* ids, DriverListener& listener) {
  listener_ = &listener;
  auto report = [&](NameId id) {
    const VEKBaseUnknown* object = world_.Object(id);
    if (!object) return;
    Event e;
    e.kind = EventKind::References;
    e.subject = id;
    e.count = static_cast<long>(VEKHostTesting::RefCount(object));
    Emit(e);
  };
  // A null pointer and an empty list differ: null reports the components and then the containers,
  // while an empty list reports nothing.
  if (ids) {
    for (NameId id : *ids) report(id);
    return;
  }
  for (NameId id : world_.AllOf(NameKind::Component)) report(id);
  for (NameId id : world_.AllOf(NameKind::Container)) report(id);
}

void SandboxDriver::ReportState(DriverListener& listener) {
  listener_ = &listener;
  Event e;
  e.kind = EventKind::State;
  e.state.flag = static_cast<int>(g_bIsOneQuadrantActivated);
  // If this raises, the Raised event comes first and the State event still follows, with
  // cacheActive left at its default.
  Guarded("isLockCacheActive", [&] { e.state.cacheActive = VEKPLMLockCacheServices::isLockCacheActive() != 0; });
  e.state.transactionSubscriptions = VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1);
  Emit(e);
}

void SandboxDriver::EndOfScript(DriverListener& listener) {
  listener_ = &listener;
  // Makes the call harmless to repeat, and lets Finish call it without knowing whether the script
  // has exited.
  if (exited_) return;
  Event e;
  e.kind = EventKind::EndOfScript;
  Emit(e);
  Exit();
  // The exit is treated like a command, so redraws, counter changes and faults it caused are
  // reported as well.
  AfterCommand(nullptr);
}

void SandboxDriver::Finish(DriverListener& listener) {
  EndOfScript(listener);
  // A last look at everything, once: calls the module made through a node or
  // a compass it kept beyond the command that handed it out.
  for (NameId n : world_.AllOf(NameKind::Node)) {
    Event e;
    e.kind = EventKind::Pixmaps;
    e.pixmaps = PixmapCause::Stray;
    e.subject = n;
    e.calls = world_.TakeCalls(n);
    if (!e.calls.empty()) Emit(e);
  }
  for (NameId w : world_.Windows()) {
    Event e;
    e.kind = EventKind::Compass;
    e.subject = w;
    e.calls.swap(VEKHostTesting::CompassCalls(world_.Window(w)));
    if (!e.calls.empty()) Emit(e);
  }
  // Removed before the world is released, so a redraw asked for during the teardown is no longer
  // queued.
  VEKHostTesting::SetRedrawListener(nullptr);
  world_.Release();
  VEKHostTesting::CloseSession();
  VEKNavEventManager::SetPresent(false);
  VEKHostTesting::SetResolutionSpaceAvailable(true);
  VEKDictionary::RemoveExtension(kWindowType, IID_VEKIGraphContainerAccess);
  VEKDictionary::RemoveExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate);
  for (const std::string& type : lateTypes_)
    VEKDictionary::RemoveExtension(type.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
  // Once more after the teardown, to catch faults recorded while objects were being released.
  ReportHostFaults();
  Event left;
  left.kind = EventKind::LiveLeft;
  // What this run left alive: a baseline of 3 and a count of 5 give 2. It is counted after
  // world_.Release(), so the sandbox's own objects are not taken for leftovers.
  left.count = VEKHostTesting::LiveComponents() - baseline_;
  Emit(left);
  finished_ = true;
}

// Redraw only invalidates, as in a real host: the nodes are drawn again once
// the module's call has returned. The module asks in the order of its object
// index, which follows addresses; repainting in the order the components were
// made keeps the session the same from run to run.
void SandboxDriver::Repaint() {
  if (redrawRequests_.empty()) return;
  std::vector<const VEKBaseUnknown*> requests;
  // Swapped out first, because DisplayNode calls the module, which may ask for more redraws. Those
  // land in the emptied member and wait for the next Repaint, so this one cannot loop for ever.
  requests.swap(redrawRequests_);
  std::vector<NameId> asked;
  asked.reserve(requests.size());
  // Requests for objects the world does not know as components are dropped here.
  for (const VEKBaseUnknown* object : requests)
    if (NameId id = world_.ComponentOf(object); id != kNoName) asked.push_back(id);
  std::sort(asked.begin(), asked.end());
  // Sorting has put repeats side by side, and each run becomes one event with its length as the
  // count. For ids 2, 2, 5 the first pass has i = 0 and j = 2, giving component 2 with count 2;
  // the next gives 5 with count 1. The nodes are drawn once per component, however often it was
  // asked for.
  for (std::size_t i = 0; i < asked.size();) {
    std::size_t j = i;
    while (j < asked.size() && asked[j] == asked[i]) ++j;
    Event e;
    e.kind = EventKind::Redraw;
    e.subject = asked[i];
    e.count = static_cast<long>(j - i);
    Emit(e);
    for (NameId n : world_.NodesShowing(asked[i])) {
      Event shown;
      shown.kind = EventKind::Pixmaps;
      shown.pixmaps = PixmapCause::Repaint;
      shown.subject = n;
      shown.calls = DisplayNode(n);
      Emit(shown);
    }
    i = j;
  }
}

// Reads the lock for a tree row without raising events of its own. The state tells the cases
// apart: the default look for a row without an object, CacheOff, Unreadable when the read raised,
// and Read.
LockLook SandboxDriver::LockOf(NameId component) {
  LockLook look;
  if (component == kNoName) return look;
  look.state = LockLook::CacheOff;
  // Asked first, so that getCacheValue is not called while the cache is off.
  if (!VEKPLMLockCacheServices::isLockCacheActive()) return look;
  VEKUnicodeString user, status;
  long hr = E_FAIL;
  try {
    hr = VEKPLMLockCacheServices::getCacheValue(world_.Component(component), user, status);
  } catch (...) {
    look.state = LockLook::Unreadable;
    return look;
  }
  look.state = LockLook::Read;
  look.answer.result = hr;
  // Empty strings count as absent here, which Read does not do: a row only needs to show a lock
  // that has a value.
  if (!status.Str().empty()) look.answer.lockStatus = status.Str();
  if (!user.Str().empty()) look.answer.lockUser = user.Str();
  return look;
}

// Only a window whose compass was handed out can have been called.
void SandboxDriver::ReportCompassCalls() {
  std::vector<NameId> watched = world_.TakeWatchedWindows();
  std::sort(watched.begin(), watched.end());
  for (NameId w : watched) {
    Event e;
    e.kind = EventKind::Compass;
    e.subject = w;
    // The swap moves the calls into the event and leaves the host's list empty, so they are not
    // reported again after the next command.
    e.calls.swap(VEKHostTesting::CompassCalls(world_.Window(w)));
    if (!e.calls.empty()) Emit(e);
  }
}

SandboxDriver::HostCounters SandboxDriver::Counters() const {
  // The values are matched to the fields of HostCounters by position, so the two orders must
  // change together.
  return {static_cast<int>(g_bIsOneQuadrantActivated), VEKHostTesting::CallbackCount(),
          VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1), VEKHostTesting::ExitHandlerCount(),
          VEKHostTesting::PendingDelayedDestructions()};
}

void SandboxDriver::ReportHostChanges() {
  HostCounters now = Counters();
  // Unchanged counters give no event. For a change, code carries the old value and count the new
  // one: callbacks going from 2 to 3 give code 2 and count 3.
  auto report = [&](const char* what, int before, int after) {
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
  // The next comparison starts from here, so a change is reported once, after the command that
  // made it.
  last_ = now;
}

void SandboxDriver::ReportHostFaults() {
  const auto& faults = VEKHostTesting::HostFaults();
  // faultsSeen_ is a position in the host's list and moves on with each report, so a fault is told
  // once. This relies on the list growing only at its end.
  for (; faultsSeen_ < faults.size(); ++faultsSeen_) {
    Event e;
    e.kind = EventKind::HostFault;
    e.text = faults[faultsSeen_];
    Emit(e);
  }
}

}  // namespace vek_sandbox
