#include "SandboxRunner.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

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

std::string Join(const std::vector<std::string>& items, const char* separator = ",") {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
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
    const std::string tail = ",0,0,1";
    if (icon && secondary && secondary->size() > tail.size() &&
        secondary->compare(secondary->size() - tail.size(), tail.size(), tail) == 0)
      return *icon + " + " + secondary->substr(0, secondary->size() - tail.size());
  }
  return Join(calls, "; ");
}

VEKIPLMCompassTreeUpdate* TreeUpdateOf(VEKFrmWindow* window, HRESULT& hr) {
  void* out = nullptr;
  hr = window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out);
  if (hr < 0 || !out) return nullptr;
  return static_cast<VEKIPLMCompassTreeUpdate*>(static_cast<VEKBaseUnknown*>(out));
}

VEKBaseUnknown* MakeTreeUpdateAdapter() { return new VEKAuthoringCompassTreeUpdateAdapter; }

}  // namespace

template <class F>
bool SandboxRunner::Guarded(const std::string& what, F&& call) {
  try {
    call();
    return true;
  } catch (const VEKNullVarError&) {
    out_.Effect(what + " raised the host's null-handle error");
  } catch (const std::exception& e) {
    out_.Effect(what + " raised an error: " + e.what());
  } catch (...) {
    out_.Effect(what + " raised an unknown exception");
  }
  return false;
}

void SandboxRunner::Start() {
  baseline_ = VEKHostTesting::LiveComponents();
  VEKDictionary::AddExtension(kWindowType, IID_VEKIGraphContainerAccess, WindowContainerAccess::Make);
  VEKDictionary::AddExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate, MakeTreeUpdateAdapter);
  VEKNavEventManager::SetPresent(true);
  VEKNavEventManager::Instance();
  VEKSession::Open();
  VEKFrmLayout::SetCurrentLayout(world_.NewLayout());
  VEKHostTesting::SetRedrawListener([this](VEKBaseUnknown* object) { OnRedraw(object); });
  last_ = Counters();
}

void SandboxRunner::Run(const Command& c) {
  if (c.verb == Verb::Comment || c.verb == Verb::Blank) {
    out_.Verbatim(c.text);
    return;
  }
  out_.Echo(c.text);
  Dispatch(c);
  RepaintRequested();
  // Pixmap calls made outside a display the sandbox asked for.
  for (auto& n : world_.Nodes())
    for (const std::string& call : world_.TakeCalls(n)) out_.Effect("node " + n.name + ": " + call);
  ReportCompassCalls();
  ReportHostChanges();
}

void SandboxRunner::Dispatch(const Command& c) {
  switch (c.verb) {
    case Verb::Layout:
      if (c.name == kNone) {
        VEKFrmLayout::SetCurrentLayout(nullptr);
        out_.Effect("no current layout");
      } else {
        VEKFrmLayout::SetCurrentLayout(world_.NewLayout());
        out_.Effect("a new layout is current");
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
      Guarded("RegisterWindow", [&] { VEKCompassInTreeEnabler::RegisterWindow(world_.Window(c.name).window); });
      break;
    case Verb::Unregister:
      Guarded("UnregisterWindow", [&] { VEKCompassInTreeEnabler::UnregisterWindow(world_.Window(c.name).window); });
      break;
    case Verb::Component:
      world_.AddComponent(c.name, c.plm, c.redraw, c.resolvable);
      break;
    case Verb::Unload:
      if (VEKPLMComponent* comp = world_.Component(c.name)) comp->SetResolvable(false);
      out_.Effect(c.name + " no longer resolves in the 3D space");
      break;
    case Verb::Container:
      world_.AddContainer(c.name, c.names);
      break;
    case Verb::Node:
      world_.AddNode(c.name, c.container, c.object, c.icon, c.parent);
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
      out_.Effect("the application ends the transaction");
      Guarded("the end of the transaction", [] { VEKApplication::MainApplication()->EndTransaction(); });
      break;
    case Verb::Read:
      Read(c);
      break;
    case Verb::Write:
    case Verb::WriteOrReset:
      Write(c);
      break;
    case Verb::SetEnv:
#if defined(_WIN32)
      // The C run-time of Windows holds no empty value: NAME= unsets NAME.
      _putenv_s(c.name.c_str(), c.value.c_str());
#else
      setenv(c.name.c_str(), c.value.c_str(), 1);
#endif
      out_.Effect(c.name + "=" + c.value + " is in the environment");
      break;
    case Verb::Activate:
    case Verb::RefreshCompass:
      Activate(c);
      break;
    case Verb::LateType:
      LateType(c);
      break;
    case Verb::CheckType: {
      unsigned char found = 0;
      if (Guarded("CheckQuadrantImplementation", [&] {
            found = VEKCompassNavigatorUtilities::CheckQuadrantImplementation(VEKString(c.name.c_str()));
          }))
        out_.Effect("CheckQuadrantImplementation(\"" + c.name + "\") = " + std::to_string(found));
      break;
    }
    case Verb::Exit:
      Exit();
      break;
    case Verb::Comment:
    case Verb::Blank:
      break;
  }
}

void SandboxRunner::Open(const Command& c) {
  WindowEntry& w = world_.WindowNamed(c.name);
  if (!w.window) return out_.Effect("no memory for the window " + c.name);
  static const IID* const ids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                                   &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
  static const char* const words[] = {"access", "behavior", "customization"};
  static const char* const interfaces[] = {"VEKIGraphContainerAccess", "VEKIPLMCompassBehaviorMngt",
                                           "VEKIPLMCompassQuadrantsCustomizationMngt"};
  for (int i = 0; i < 3; ++i) {
    bool refused = std::find(c.refuse.begin(), c.refuse.end(), words[i]) != c.refuse.end();
    if (!refused) {
      w.window->AnswerInterface(*ids[i]);
      continue;
    }
    w.window->RefuseInterface(*ids[i]);
    out_.Effect(c.name + " refuses " + interfaces[i]);
  }
  if (w.openIn) return out_.Effect(c.name + " is open already");
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return out_.Effect("no current layout: " + c.name + " cannot open");
  out_.Effect("the layout sends WINDOW_CREATED; " + c.name + " is current");
  w.openIn = layout;
  Guarded("WINDOW_CREATED", [&] { layout->OpenWindow(w.window); });
}

void SandboxRunner::Close(const Command& c) {
  WindowEntry& w = world_.Window(c.name);
  if (!w.openIn) return out_.Effect(c.name + " is not open");
  out_.Effect("the layout sends WINDOW_DELETED; " + c.name + " closes");
  VEKFrmLayout* layout = w.openIn;
  w.openIn = nullptr;
  Guarded("WINDOW_DELETED", [&] { layout->CloseWindow(w.window); });
}

void SandboxRunner::Focus(const Command& c) {
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return out_.Effect("no current layout");
  if (c.name.empty()) {
    layout->SetCurrentWindow(nullptr);
    return out_.Effect("no current window");
  }
  WindowEntry& w = world_.Window(c.name);
  if (w.openIn != layout) return out_.Effect(c.name + " is not open in the current layout");
  layout->SetCurrentWindow(w.window);
  out_.Effect(c.name + " is current");
}

void SandboxRunner::Color(const Command& c) {
  WindowEntry& w = world_.Window(c.name);
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(w.window, hr);
  if (!update) return out_.Effect(c.name + " does not answer VEKIPLMCompassTreeUpdate: " + Transcript::Hex(hr));
  VEKListPtrVEKBaseUnknown objects;
  VEKRawCollint red, green, blue, t;
  VEKRawCollint* arrays[] = {&red, &green, &blue, &t};
  std::vector<std::string> names;
  for (const ColorItem& item : c.colors) {
    objects.Append(world_.Component(item.object));
    names.push_back(item.object);
    for (std::size_t k = 0; k < item.values.size(); ++k) arrays[k]->Append(item.values[k]);
  }
  std::string what = "SetTreeRGBTForQuadrant(";
  if (c.nullList) {
    what += "null list";
  } else {
    what += "[" + Join(names) + "]";
    int n = objects.Size();
    if (red.Size() != n || green.Size() != n || blue.Size() != n || t.Size() != n)
      what += ", " + std::to_string(red.Size()) + " red, " + std::to_string(green.Size()) + " green, " +
              std::to_string(blue.Size()) + " blue, " + std::to_string(t.Size()) + " T";
  }
  long result = 0;
  bool ok = Guarded("SetTreeRGBTForQuadrant", [&] {
    result = update->SetTreeRGBTForQuadrant(c.nullList ? nullptr : &objects, red, green, blue, t);
  });
  update->Release();
  if (ok) out_.Effect(what + ") = " + Transcript::Hex(result));
}

void SandboxRunner::Reset(const Command& c) {
  WindowEntry& w = world_.Window(c.name);
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(w.window, hr);
  if (!update) return out_.Effect(c.name + " does not answer VEKIPLMCompassTreeUpdate: " + Transcript::Hex(hr));
  long result = 0;
  bool ok = Guarded("ResetTreeRGBTForQuadrant", [&] { result = update->ResetTreeRGBTForQuadrant(); });
  update->Release();
  if (ok) out_.Effect("ResetTreeRGBTForQuadrant() = " + Transcript::Hex(result));
}

std::string SandboxRunner::DisplayNode(NodeEntry& node) {
  VEKListValVEKBaseUnknown_var candidates;
  if (!node.object.empty()) candidates.Append(VEKBaseUnknown_var(world_.Component(node.object)));
  VEKUnicodeString icon(node.icon.c_str());
  Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, node.node, icon); });
  return Describe(world_.TakeCalls(node));
}

void SandboxRunner::Draw(const Command& c) {
  TreeSnapshot snapshot{c.name, c.line, {}};
  std::vector<TreeRow> rows = world_.TreeOf(c.name);
  if (rows.empty())
    out_.Effect("tree of " + c.name + ": no node");
  else
    out_.Effect("tree of " + c.name + ":");
  std::size_t width = 0;
  for (const TreeRow& r : rows) width = std::max(width, 2 * static_cast<std::size_t>(r.depth) + r.node->name.size());
  for (const TreeRow& r : rows) {
    NodeEntry& n = *r.node;
    std::string shown = DisplayNode(n);
    std::string label = std::string(2 * static_cast<std::size_t>(r.depth), ' ') + n.name;
    std::string line = label;
    line.append(width + 2 - label.size(), ' ').append(shown);
    std::string lock = LockStatus(n.object, false);
    if (!lock.empty()) line += "  [" + lock + "]";
    out_.Effect(line, 2);
    snapshot.nodes.push_back({n.name, r.depth, n.node->GetNodePixmap().Str(), n.node->GetNodeSecondaryPixmap().Str(),
                              LockStatus(n.object, true)});
  }
  snapshots_.push_back(std::move(snapshot));
}

void SandboxRunner::Display(const Command& c) {
  NodeEntry& n = world_.Node(c.name);
  VEKUnicodeString icon(n.icon.c_str());
  if (c.via == DisplayVia::Single) {
    VEKBaseUnknown* candidate = world_.Component(c.names.front());
    Guarded("NodeIconDisplay", [&] { VEKCompassInTreeEnabler::NodeIconDisplay(candidate, n.node, icon); });
  } else {
    std::vector<std::string> names = c.names;
    if (c.via == DisplayVia::Default && !n.object.empty()) names = {n.object};
    VEKListValVEKBaseUnknown_var candidates;
    for (const std::string& name : names) candidates.Append(VEKBaseUnknown_var(world_.Component(name)));
    Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n.node, icon); });
  }
  std::vector<std::string> calls = world_.TakeCalls(n);
  if (calls.empty()) out_.Effect("node " + n.name + ": no pixmap call");
  for (const std::string& call : calls) out_.Effect("node " + n.name + ": " + call);
}

void SandboxRunner::LockUnlock(const Command& c, int operation) {
  VEKListPtrVEKIPLMComponent components;
  for (const std::string& name : c.names) components.Append(world_.Component(name));
  auto* notification = new VEKDRUNavLockUnlockNotification(components, operation, VEKUnicodeString(c.user.c_str()));
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  if (!notification || !manager) {
    if (notification) notification->Release();
    return out_.Effect("no navigation event manager to publish the notification");
  }
  world_.KeepNotification(notification);
  notification->Release();  // the world holds it now
  out_.Effect(std::string("the navigation event manager publishes ") + (operation ? "a lock" : "an unlock") + " of " +
              Listed(c.names) + " by " + c.user);
  Guarded("the lock/unlock notification", [&] { manager->Publish(notification); });
}

void SandboxRunner::Redeliver() {
  VEKNotification* last = world_.LastNotification();
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  if (!last || !manager) return out_.Effect("no notification has been delivered yet");
  out_.Effect("the navigation event manager publishes the last notification again");
  Guarded("the lock/unlock notification", [&] { manager->Publish(last); });
}

void SandboxRunner::Refresh(const Command& c) {
  VEKListValVEKBaseUnknown_var objects;
  for (const std::string& name : c.names) objects.Append(VEKBaseUnknown_var(world_.Component(name)));
  out_.Effect("the session publishes a refresh of " + Listed(c.names));
  Guarded("the refresh notification", [&] { VEKSession::Open()->Refresh(objects); });
}

void SandboxRunner::Read(const Command& c) {
  VEKUnicodeString user(kUnset), status(kUnset);
  long hr = 0;
  if (!Guarded("getCacheValue",
               [&] { hr = VEKPLMLockCacheServices::getCacheValue(world_.Component(c.name), user, status); }))
    return;
  std::string line = "getCacheValue(" + c.name + ") = " + Transcript::Hex(hr);
  if (status.Str() != kUnset) line += ", lockStatus \"" + status.Str() + "\"";
  if (user.Str() != kUnset)
    line += ", lockUser \"" + user.Str() + "\"";
  else if (hr >= 0)
    line += ", lockUser untouched";
  out_.Effect(line);
}

void SandboxRunner::Write(const Command& c) {
  VEKListPtrVEKIPLMComponent components;
  VEKListValVEKUnicodeString users, statuses;
  for (const std::string& name : c.names) components.Append(world_.Component(name));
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
  std::string args = "[" + Join(c.names) + "], " + QuotedList(c.users) + ", " + QuotedList(c.statuses);
  if (c.verb == Verb::WriteOrReset) args += ", " + std::to_string(c.set);
  out_.Effect(call + "(" + args + ") = " + Transcript::Hex(hr));
}

void SandboxRunner::Activate(const Command& c) {
  long hr = 0;
  std::string call;
  bool ok;
  if (c.verb == Verb::Activate) {
    call = "ActivateQuadrantById(\"" + c.name + "\", \"" + c.value + "\")";
    ok = Guarded("ActivateQuadrantById", [&] {
      hr = VEKCompassNavigatorUtilities::ActivateQuadrantById(VEKString(c.name.c_str()), VEKString(c.value.c_str()));
    });
  } else {
    call = "RefreshCompass(\"" + c.name + "\")";
    ok = Guarded("RefreshCompass",
                 [&] { hr = VEKCompassNavigatorUtilities::RefreshCompass(VEKString(c.name.c_str())); });
  }
  ReportCompassCalls();
  if (ok) out_.Effect(call + " = " + Transcript::Hex(hr));
}

void SandboxRunner::LateType(const Command& c) {
  if (c.rendering) {
    VEKDictionary::AddExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering,
                                VEKQuadrantRenderingImpl::Make);
    out_.Effect(c.name + " is declared with a quadrant rendering implementation");
  } else {
    VEKDictionary::RemoveExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
    out_.Effect(c.name + " is declared without a quadrant rendering implementation");
  }
  lateTypes_.push_back(c.name);
}

void SandboxRunner::Exit() {
  out_.Effect("the host exits");
  int handlers = 0, destroyed = 0;
  Guarded("an exit handler", [&] { handlers = VEKHostTesting::RunExitHandlers(); });
  out_.Effect("exit handlers run: " + std::to_string(handlers));
  Guarded("a delayed destruction", [&] { destroyed = VEKHostTesting::RunDelayedDestructions(); });
  out_.Effect("delayed destructions: " + std::to_string(destroyed));
  exited_ = true;
}

void SandboxRunner::Finish() {
  if (!exited_) {
    out_.Echo("exit  (end of script)");
    Exit();
    ReportHostChanges();
  }
  VEKHostTesting::SetRedrawListener(nullptr);
  world_.Release();
  VEKSession::Close();
  VEKNavEventManager::SetPresent(false);
  VEKDictionary::RemoveExtension(kWindowType, IID_VEKIGraphContainerAccess);
  VEKDictionary::RemoveExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate);
  for (const std::string& type : lateTypes_)
    VEKDictionary::RemoveExtension(type.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
  long left = VEKHostTesting::LiveComponents() - baseline_;
  if (left != 0)
    out_.Verbatim("! " + std::to_string(left) + " live component(s) left after the sandbox gave back all it made");
}

// Redraw only invalidates, as in a real host: the nodes are drawn again once
// the module's call has returned. The module asks in the order of its object
// index, which follows addresses; repainting in the order the components were
// made keeps the transcript the same from run to run.
void SandboxRunner::OnRedraw(VEKBaseUnknown* object) { redrawRequests_.push_back(object); }

void SandboxRunner::RepaintRequested() {
  if (redrawRequests_.empty()) return;
  std::vector<const VEKBaseUnknown*> requests;
  requests.swap(redrawRequests_);
  for (const ComponentEntry& c : world_.Components()) {
    long asked = std::count_if(requests.begin(), requests.end(),
                               [&](const VEKBaseUnknown* o) { return VEKSameIdentity(o, c.component); });
    if (asked == 0) continue;
    out_.Effect("redraw " + c.name + (asked > 1 ? " (asked " + std::to_string(asked) + " times)" : ""));
    for (NodeEntry* n : world_.NodesShowing(c.component)) out_.Effect("node " + n->name + ": " + DisplayNode(*n), 2);
  }
}

std::string SandboxRunner::LockStatus(const std::string& component, bool forPage) {
  if (component.empty()) return forPage ? "no component" : "";
  if (!VEKPLMLockCacheServices::isLockCacheActive()) return forPage ? "cache off" : "";
  VEKUnicodeString user, status;
  long hr = E_FAIL;
  try {
    hr = VEKPLMLockCacheServices::getCacheValue(world_.Component(component), user, status);
  } catch (...) {
    return forPage ? "unreadable" : "";
  }
  if (hr < 0) return forPage ? "no record" : "";
  if (status.Str() == "true") return "locked by " + user.Str();
  return "not locked";
}

void SandboxRunner::ReportCompassCalls() {
  for (WindowEntry& w : world_.Windows()) {
    if (!w.window) continue;
    for (const std::string& call : w.window->CompassCalls()) out_.Effect("compass of " + w.name + ": " + call);
    w.window->CompassCalls().clear();
  }
}

SandboxRunner::HostCounters SandboxRunner::Counters() const {
  return {static_cast<int>(g_bIsOneQuadrantActivated), VEKHostTesting::CallbackCount(),
          VEKApplication::MainApplication()->SubscriptionCount(1), VEKHostTesting::ExitHandlerCount(),
          VEKHostTesting::PendingDelayedDestructions()};
}

void SandboxRunner::ReportHostChanges() {
  HostCounters now = Counters();
  auto report = [&](const char* what, int before, int after) {
    if (before != after) out_.Effect(std::string(what) + " " + std::to_string(before) + " -> " + std::to_string(after));
  };
  report("g_bIsOneQuadrantActivated", last_.flag, now.flag);
  report("host callbacks", last_.callbacks, now.callbacks);
  report("end-of-transaction subscriptions", last_.transactionSubscribers, now.transactionSubscribers);
  report("exit handlers", last_.exitHandlers, now.exitHandlers);
  report("delayed destructions pending", last_.delayed, now.delayed);
  last_ = now;
}

}  // namespace vek_sandbox
