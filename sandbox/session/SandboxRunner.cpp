#include "SandboxRunner.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

#include "HtmlReport.h"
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
// Labels of a drawn tree are padded up to this column at most, and indented
// by two columns a level up to kDeepestIndent levels: a draw writes about as
// much as its nodes' names, however deep or wide the tree.
constexpr std::size_t kIconColumn = 48;
constexpr int kDeepestIndent = 16;

std::string Label(int depth, std::string_view name) {
  std::string label(2 * static_cast<std::size_t>(std::min(depth, kDeepestIndent)), ' ');
  if (depth > kDeepestIndent) label.append("(depth ").append(std::to_string(depth)).append(") ");
  return label.append(name);
}

std::size_t LabelWidth(int depth, std::size_t nameSize) {
  std::size_t width = 2 * static_cast<std::size_t>(std::min(depth, kDeepestIndent)) + nameSize;
  if (depth > kDeepestIndent) width += 8 + std::to_string(depth).size();
  return width;
}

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

void SandboxRunner::Run(Command&& c) {
  if (c.verb == Verb::Comment || c.verb == Verb::Blank) {
    out_.Verbatim(c.text, c.line);
    return;
  }
  out_.Echo(c.text, c.line);
  std::string().swap(c.text);
  Dispatch(c);
  RepaintRequested();
  ReportPixmapCalls();
  ReportCompassCalls();
  ReportHostChanges();
}

// Pixmap calls made outside a display the sandbox asked for (those it asked
// for were taken as they were shown), in the order the nodes were declared.
void SandboxRunner::ReportPixmapCalls() {
  std::vector<NameId> touched = world_.TakeTouchedNodes();
  std::sort(touched.begin(), touched.end());
  for (NameId n : touched)
    for (const std::string& call : world_.TakeCalls(n)) out_.Effect("node " + NameOf(n) + ": " + call);
}

void SandboxRunner::Dispatch(Command& c) {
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
      Guarded("RegisterWindow", [&] { VEKCompassInTreeEnabler::RegisterWindow(world_.Window(c.id)); });
      break;
    case Verb::Unregister:
      Guarded("UnregisterWindow", [&] { VEKCompassInTreeEnabler::UnregisterWindow(world_.Window(c.id)); });
      break;
    case Verb::Component:
      world_.AddComponent(c.id, c.plm, c.redraw, c.resolvable);
      break;
    case Verb::Unload:
      if (VEKPLMComponent* comp = world_.Component(c.id)) comp->SetResolvable(false);
      out_.Effect(c.name + " no longer resolves in the 3D space");
      break;
    case Verb::Load:
      if (VEKPLMComponent* comp = world_.Component(c.id)) comp->SetResolvable(true);
      out_.Effect(c.name + " resolves in the 3D space again");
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
    case Verb::UnsetEnv:
#if defined(_WIN32)
      _putenv_s(c.name.c_str(), "");
#else
      unsetenv(c.name.c_str());
#endif
      out_.Effect(c.name + " is not in the environment");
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
  VEKFrmWindow* window = world_.WindowNamed(c.id);
  if (!window) return out_.Effect("no memory for the window " + c.name);
  static const IID* const ids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                                   &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
  static const char* const words[] = {"access", "behavior", "customization"};
  static const char* const interfaces[] = {"VEKIGraphContainerAccess", "VEKIPLMCompassBehaviorMngt",
                                           "VEKIPLMCompassQuadrantsCustomizationMngt"};
  for (int i = 0; i < 3; ++i) {
    bool refused = std::find(c.refuse.begin(), c.refuse.end(), words[i]) != c.refuse.end();
    if (!refused) {
      window->AnswerInterface(*ids[i]);
      continue;
    }
    window->RefuseInterface(*ids[i]);
    out_.Effect(c.name + " refuses " + interfaces[i]);
  }
  if (world_.OpenIn(c.id)) return out_.Effect(c.name + " is open already");
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return out_.Effect("no current layout: " + c.name + " cannot open");
  out_.Effect("the layout sends WINDOW_CREATED; " + c.name + " is current");
  world_.SetOpenIn(c.id, layout);
  Guarded("WINDOW_CREATED", [&] { layout->OpenWindow(window); });
}

// What a window answers from now on; an open window keeps its place.
void SandboxRunner::Answers(const Command& c) {
  VEKFrmWindow* window = world_.Window(c.id);
  if (!window) return out_.Effect("no window " + c.name + " (no memory for it)");
  if (c.refuseGiven) {
    static const IID* const ids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                                     &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
    static const char* const words[] = {"access", "behavior", "customization"};
    std::vector<std::string> refused;
    for (int i = 0; i < 3; ++i) {
      if (std::find(c.refuse.begin(), c.refuse.end(), words[i]) == c.refuse.end()) {
        window->AnswerInterface(*ids[i]);
      } else {
        window->RefuseInterface(*ids[i]);
        refused.emplace_back(words[i]);
      }
    }
    out_.Effect(c.name + (refused.empty() ? " answers every interface" : " refuses " + Join(refused)));
  }
  if (c.updateGiven) {
    window->SetUpdateBehaviorResult(static_cast<HRESULT>(c.updateResult));
    out_.Effect("UpdateBehavior on " + c.name + " gives " + Transcript::Hex(c.updateResult));
  }
}

// What the application answers from now on.
void SandboxRunner::HostAnswers(const Command& c) {
  if (c.eventManager == 0) {
    VEKNavEventManager::SetPresent(false);
    out_.Effect("the application has no navigation event manager");
  } else if (c.eventManager == 1) {
    const bool had = VEKNavEventManager::Instance() != nullptr;
    VEKNavEventManager::SetPresent(true);
    VEKNavEventManager::Instance();
    out_.Effect(had ? "the navigation event manager stays" : "the application has a new navigation event manager");
  }
  if (c.refreshEvents >= 0) {
    VEKSession::Open()->SetAnswersRefreshEvents(c.refreshEvents == 1);
    out_.Effect(std::string("the session ") + (c.refreshEvents ? "answers" : "refuses") + " VEKIRefreshEvents");
  }
  if (c.space >= 0) {
    VEKPLMSpaceServices::SetAvailable(c.space == 1);
    out_.Effect(std::string("the 3D space ") + (c.space ? "can" : "cannot") + " be had");
  }
}

void SandboxRunner::Close(const Command& c) {
  VEKFrmLayout* layout = world_.OpenIn(c.id);
  if (!layout) return out_.Effect(c.name + " is not open");
  out_.Effect("the layout sends WINDOW_DELETED; " + c.name + " closes");
  world_.SetOpenIn(c.id, nullptr);
  Guarded("WINDOW_DELETED", [&] { layout->CloseWindow(world_.Window(c.id)); });
}

void SandboxRunner::Focus(const Command& c) {
  VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
  if (!layout) return out_.Effect("no current layout");
  if (c.name.empty()) {
    layout->SetCurrentWindow(nullptr);
    return out_.Effect("no current window");
  }
  if (world_.OpenIn(c.id) != layout) return out_.Effect(c.name + " is not open in the current layout");
  layout->SetCurrentWindow(world_.Window(c.id));
  out_.Effect(c.name + " is current");
}

void SandboxRunner::Color(Command& c) {
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(world_.Window(c.id), hr);
  if (!update) return out_.Effect(c.name + " does not answer VEKIPLMCompassTreeUpdate: " + Transcript::Hex(hr));
  // The host's lists are made from the parsed items, which are let go before
  // the module's call: beyond those lists, only the objects' ids are kept.
  VEKListPtrVEKBaseUnknown objects;
  VEKRawCollint red, green, blue, t;
  VEKRawCollint* arrays[] = {&red, &green, &blue, &t};
  std::vector<NameId> listed;
  listed.reserve(c.colors.size());
  for (const ColorItem& item : c.colors) {
    objects.Append(world_.Component(item.id));
    listed.push_back(item.id);
    for (std::size_t k = 0; k < item.values.size(); ++k) arrays[k]->Append(item.values[k]);
  }
  std::vector<ColorItem>().swap(c.colors);
  long result = 0;
  bool ok = Guarded("SetTreeRGBTForQuadrant", [&] {
    result = update->SetTreeRGBTForQuadrant(c.nullList ? nullptr : &objects, red, green, blue, t);
  });
  update->Release();
  if (!ok) return;
  std::string what = "SetTreeRGBTForQuadrant(";
  what += c.nullList ? "null list" : "[";
  for (std::size_t i = 0; i < listed.size(); ++i)
    what.append(i ? "," : "").append(listed[i] == kNoName ? kNull : world_.Name(listed[i]));
  if (!c.nullList) {
    what += "]";
    int n = objects.Size();
    if (red.Size() != n || green.Size() != n || blue.Size() != n || t.Size() != n)
      what += ", " + std::to_string(red.Size()) + " red, " + std::to_string(green.Size()) + " green, " +
              std::to_string(blue.Size()) + " blue, " + std::to_string(t.Size()) + " T";
  }
  what.append(") = ").append(Transcript::Hex(result));
  out_.Effect(what);
  if (!page_ || result < 0) return;
  // What each object was given, by its position in the four arrays (an
  // object listed twice keeps its first position).
  auto& given = given_[c.id];
  given.clear();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    if (listed[i] == kNoName || at > red.Size() || at > green.Size() || at > blue.Size() || at > t.Size()) continue;
    given.emplace(listed[i], Rgbt{red[at], green[at], blue[at], t[at]});
  }
}

void SandboxRunner::Reset(const Command& c) {
  HRESULT hr = S_OK;
  VEKIPLMCompassTreeUpdate* update = TreeUpdateOf(world_.Window(c.id), hr);
  if (!update) return out_.Effect(c.name + " does not answer VEKIPLMCompassTreeUpdate: " + Transcript::Hex(hr));
  long result = 0;
  bool ok = Guarded("ResetTreeRGBTForQuadrant", [&] { result = update->ResetTreeRGBTForQuadrant(); });
  update->Release();
  if (!ok) return;
  out_.Effect("ResetTreeRGBTForQuadrant() = " + Transcript::Hex(result));
  if (result >= 0) given_.erase(c.id);
}

std::string SandboxRunner::DisplayNode(NameId node) {
  VEKGraphNode* n = world_.Node(node);
  if (!n) return "no node (no memory for it)";
  VEKListValVEKBaseUnknown_var candidates;
  if (world_.ObjectOf(node) != kNoName) candidates.Append(VEKBaseUnknown_var(world_.Component(world_.ObjectOf(node))));
  Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n, n->DefaultIcon()); });
  return Describe(world_.TakeCalls(node));
}

void SandboxRunner::Draw(const Command& c) {
  std::vector<TreeRow> rows = world_.TreeOf(c.id);
  if (rows.empty())
    out_.Effect("tree of " + c.name + ": no node");
  else
    out_.Effect("tree of " + c.name + ":");
  std::size_t width = 0;
  for (const TreeRow& r : rows) width = std::max(width, LabelWidth(r.depth, world_.Name(r.node).size()));
  width = std::min(width, kIconColumn);
  const std::unordered_map<NameId, Rgbt>* given = nullptr;
  if (page_) {
    page_->BeginTree(c.name, c.id, c.line);
    if (auto it = given_.find(c.id); it != given_.end()) given = &it->second;
  }
  for (const TreeRow& r : rows) {
    std::string shown = DisplayNode(r.node);
    std::string line = Label(r.depth, world_.Name(r.node));
    line.append(line.size() < width ? width + 2 - line.size() : 2, ' ').append(shown);
    const NameId object = world_.ObjectOf(r.node);
    std::string lock = LockStatus(object, false);
    if (!lock.empty()) line.append("  [").append(lock).append("]");
    out_.Effect(line, 2);
    if (!page_) continue;
    PageRow row;
    row.node = r.node;
    row.name = world_.Name(r.node);
    row.depth = r.depth;
    if (VEKGraphNode* n = world_.Node(r.node)) {
      row.icon = n->GetNodePixmap().Str();
      row.secondary = n->GetNodeSecondaryPixmap().Str();
    }
    row.lock = LockStatus(object, true);
    if (given && object != kNoName)
      if (auto it = given->find(object); it != given->end()) row.given = &it->second;
    page_->Row(row);
  }
  if (page_) page_->EndTree();
}

void SandboxRunner::Display(const Command& c) {
  VEKGraphNode* n = world_.Node(c.id);
  if (!n) return out_.Effect("node " + c.name + ": no node (no memory for it)");
  const VEKUnicodeString& icon = n->DefaultIcon();
  if (c.via == DisplayVia::Single) {
    VEKBaseUnknown* candidate = world_.Component(c.ids.front());
    Guarded("NodeIconDisplay", [&] { VEKCompassInTreeEnabler::NodeIconDisplay(candidate, n, icon); });
  } else {
    std::vector<NameId> ids = c.ids;
    if (c.via == DisplayVia::Default && world_.ObjectOf(c.id) != kNoName) ids = {world_.ObjectOf(c.id)};
    if (c.via == DisplayVia::Default && world_.ObjectOf(c.id) == kNoName) ids.clear();
    VEKListValVEKBaseUnknown_var candidates;
    for (NameId id : ids) candidates.Append(VEKBaseUnknown_var(world_.Component(id)));
    Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n, icon); });
  }
  std::vector<std::string> calls = world_.TakeCalls(c.id);
  if (calls.empty()) out_.Effect("node " + c.name + ": no pixmap call");
  for (const std::string& call : calls) out_.Effect("node " + c.name + ": " + call);
}

void SandboxRunner::LockUnlock(const Command& c, int operation) {
  VEKListPtrVEKIPLMComponent components;
  for (NameId id : c.ids) components.Append(world_.Component(id));
  auto* notification = new VEKDRUNavLockUnlockNotification(components, operation, VEKUnicodeString(c.user.c_str()));
  VEKNavEventManager* manager = VEKNavEventManager::Instance();
  if (!notification || !manager) {
    if (notification) notification->Release();
    return out_.Effect("no navigation event manager to publish the notification");
  }
  notification->SetListObjectsResult(static_cast<HRESULT>(c.listResult));
  if (c.listResult < 0) out_.Effect("its ListObjects answers " + Transcript::Hex(c.listResult));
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
  for (NameId id : c.ids) objects.Append(VEKBaseUnknown_var(world_.Component(id)));
  out_.Effect("the session publishes a refresh of " + Listed(c.names));
  Guarded("the refresh notification", [&] { VEKSession::Open()->Refresh(objects); });
}

void SandboxRunner::Read(const Command& c) {
  VEKUnicodeString user(kUnset), status(kUnset);
  long hr = 0;
  if (!Guarded("getCacheValue",
               [&] { hr = VEKPLMLockCacheServices::getCacheValue(world_.Component(c.id), user, status); }))
    return;
  // After a success each output is shown, written or untouched; after a
  // failure only an output the call wrote anyway.
  std::string line = "getCacheValue(" + c.name + ") = " + Transcript::Hex(hr);
  for (const auto& [output, text] : {std::pair{"lockStatus", &status}, std::pair{"lockUser", &user}}) {
    if (text->Str() != kUnset)
      line.append(", ").append(output).append(" \"").append(text->Str()).append("\"");
    else if (hr >= 0)
      line.append(", ").append(output).append(" untouched");
  }
  out_.Effect(line);
}

void SandboxRunner::Write(const Command& c) {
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
    RepaintRequested();
    ReportPixmapCalls();
    ReportCompassCalls();
    ReportHostChanges();
  }
  // A last look at everything, once: calls the module made through a node or
  // a compass it kept beyond the command that handed it out.
  for (NameId n : world_.AllNodes())
    for (const std::string& call : world_.TakeCalls(n)) out_.Effect("node " + NameOf(n) + ": " + call);
  for (NameId w : world_.Windows()) {
    VEKFrmWindow* window = world_.Window(w);
    for (const std::string& call : window->CompassCalls()) out_.Effect("compass of " + NameOf(w) + ": " + call);
    window->CompassCalls().clear();
  }
  VEKHostTesting::SetRedrawListener(nullptr);
  world_.Release();
  VEKSession::Close();
  VEKNavEventManager::SetPresent(false);
  VEKPLMSpaceServices::SetAvailable(true);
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
  std::vector<NameId> asked;
  asked.reserve(requests.size());
  for (const VEKBaseUnknown* object : requests)
    if (NameId id = world_.ComponentOf(object); id != kNoName) asked.push_back(id);
  std::sort(asked.begin(), asked.end());
  for (std::size_t i = 0; i < asked.size();) {
    std::size_t j = i;
    while (j < asked.size() && asked[j] == asked[i]) ++j;
    const std::size_t times = j - i;
    out_.Effect("redraw " + NameOf(asked[i]) + (times > 1 ? " (asked " + std::to_string(times) + " times)" : ""));
    for (NameId n : world_.NodesShowing(asked[i])) out_.Effect("node " + NameOf(n) + ": " + DisplayNode(n), 2);
    i = j;
  }
}

std::string SandboxRunner::LockStatus(NameId component, bool forPage) {
  if (component == kNoName) return forPage ? "no component" : "";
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

// Only a window whose compass was handed out can have been called.
void SandboxRunner::ReportCompassCalls() {
  std::vector<NameId> watched = world_.TakeWatchedWindows();
  std::sort(watched.begin(), watched.end());
  for (NameId w : watched) {
    VEKFrmWindow* window = world_.Window(w);
    for (const std::string& call : window->CompassCalls()) out_.Effect("compass of " + NameOf(w) + ": " + call);
    window->CompassCalls().clear();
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
