#include "SessionPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>

#include "ColoringModel.h"
#include "LockCacheModel.h"
#include "ModelCoverage.h"
#include "UtilitiesModel.h"
#include "VEKApplicationFrame.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKCompassInTreeEnabler.h"
#include "VEKCompassNavigatorUtilities.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKNavigationTree.h"
#include "VEKPLMLockCacheServices.h"
#include "VEKPLMServices.h"
#include "WindowContainerAccess.h"

namespace vek_validate {

namespace {

using vek_model::kNull;
using vek_sandbox::Command;
using vek_sandbox::DisplayVia;
using vek_sandbox::Verb;

constexpr const char* kWindowType = "VEKFrmWindow";
constexpr const char* kUnset = "<unset>";

std::string Hex(long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

std::string Joined(const std::vector<std::string>& items) {
  if (items.empty()) return "nothing";
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "; ") + item;
  return out;
}

std::string ReadingText(const vek_model::CacheReading& r) {
  std::string text = Hex(r.result);
  text += r.lockStatus ? ", lockStatus \"" + *r.lockStatus + "\"" : ", lockStatus untouched";
  text += r.lockUser ? ", lockUser \"" + *r.lockUser + "\"" : ", lockUser untouched";
  return text;
}

VEKBaseUnknown* MakeTreeUpdateAdapter() { return new VEKAuthoringCompassTreeUpdateAdapter; }

struct Window {
  std::string name;
  VEKFrmWindow* window = nullptr;
  int openIn = kNull;  // the layout showing it
  bool refuseAccess = false, refuseBehavior = false, refuseCustomization = false;
  std::vector<int> containers;  // what it hands out
};

struct Component {
  std::string name;
  vek_sandbox::NameId id = vek_sandbox::kNoName;  // in the script's NameTable
  VEKPLMComponent* component = nullptr;
  std::string plm;
  bool redraw = true;
  int hostReferences = 1;  // held by the sandbox, its nodes and the kept notification
  int redraws = 0;         // requests the models expect
};

struct Container {
  std::string name;
  VEKNavigContainer* container = nullptr;
  int hostReferences = 1;
};

struct Node {
  std::string name;
  VEKGraphNode* node = nullptr;
  int container = kNull, object = kNull;
  std::string icon;
  std::size_t seenCalls = 0;
  std::vector<std::string> expected;  // calls expected since the last command
};

// Thrown when module and model part; caught by PlaySession.
struct Parting {
  Disagreement d;
};

class Player {
public:
  ~Player() { Release(); }

  void Start() {
    baseline_ = VEKHostTesting::LiveComponents();
    faultsSeen_ = VEKHostTesting::HostFaults().size();
    VEKDictionary::AddExtension(kWindowType, IID_VEKIGraphContainerAccess, vek_sandbox::WindowContainerAccess::Make);
    VEKDictionary::AddExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate, MakeTreeUpdateAdapter);
    VEKNavEventManager::SetPresent(true);
    VEKNavEventManager::Instance();
    VEKSession::Open();
    NewLayout();
    VEKHostTesting::SetRedrawListener([this](VEKBaseUnknown* object) { requests_.push_back(object); });
  }

  void Run(const Command& c, int index) {
    index_ = index;
    if (c.verb == Verb::Comment || c.verb == Verb::Blank) return;
    Dispatch(c);
    Repaint();
    Compare();
  }

  void Finish() {
    index_ = -1;
    if (!exited_) {
      Exit();
      Compare();
    }
    VEKHostTesting::SetRedrawListener(nullptr);
    bool moduleHoldsNothing = true;
    for (std::size_t i = 0; i < components_.size(); ++i)
      moduleHoldsNothing = moduleHoldsNothing && coloring_.ObjectReferences(static_cast<int>(i)) == 0;
    for (std::size_t i = 0; i < containers_.size(); ++i)
      moduleHoldsNothing = moduleHoldsNothing && coloring_.ContainerReferences(static_cast<int>(i)) == 0;
    Release();
    VEKSession::Close();
    VEKNavEventManager::SetPresent(false);
    VEKPLMSpaceServices::SetAvailable(true);
    VEKDictionary::RemoveExtension(kWindowType, IID_VEKIGraphContainerAccess);
    VEKDictionary::RemoveExtension(kWindowType, IID_VEKIPLMCompassTreeUpdate);
    for (const auto& [type, rendering] : lateTypes_)
      VEKDictionary::RemoveExtension(type.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
    const auto& faults = VEKHostTesting::HostFaults();
    if (faults.size() > faultsSeen_) Part("host fault", faults[faultsSeen_], "no host fault");
    long left = VEKHostTesting::LiveComponents() - baseline_;
    if (moduleHoldsNothing && left != 0)
      Part("live components", std::to_string(left) + " left alive after the host exited", "none");
  }

private:
  [[noreturn]] void Part(const std::string& what, const std::string& module, const std::string& model) {
    throw Parting{{index_, what, module, model}};
  }
  // References held show in no transcript: the first such disagreement is
  // kept while the session goes on, in case a later one shows.
  void PartQuietly(const std::string& what, const std::string& module, const std::string& model) {
    if (!quiet_) quiet_ = Disagreement{index_, what, module, model};
  }

public:
  const std::optional<Disagreement>& Quiet() const { return quiet_; }

private:
  template <class F>
  void Guarded(const char* what, F&& call) {
    try {
      call();
    } catch (const VEKNullVarError&) {
      Part("exception", std::string(what) + " raised the host's null-handle error", "no exception");
    } catch (const std::exception& e) {
      Part("exception", std::string(what) + " raised " + e.what(), "no exception");
    } catch (...) {
      Part("exception", std::string(what) + " raised an unknown exception", "no exception");
    }
  }

  int NewLayout() {
    auto* layout = new VEKFrmLayout;
    layouts_.push_back(layout);
    VEKFrmLayout::SetCurrentLayout(layout);
    return static_cast<int>(layouts_.size()) - 1;
  }
  int LayoutId(const VEKFrmLayout* layout) const {
    for (std::size_t i = 0; i < layouts_.size(); ++i)
      if (layouts_[i] == layout) return static_cast<int>(i);
    return kNull;
  }
  int WindowId(const std::string& name) const {
    for (std::size_t i = 0; i < windows_.size(); ++i)
      if (windows_[i].name == name) return static_cast<int>(i);
    return kNull;
  }
  int ComponentId(vek_sandbox::NameId id) const {
    if (id == vek_sandbox::kNoName) return kNull;
    for (std::size_t i = 0; i < components_.size(); ++i)
      if (components_[i].id == id) return static_cast<int>(i);
    return kNull;
  }
  int ComponentId(const std::string& name) const {
    if (name == vek_sandbox::kNull) return kNull;
    for (std::size_t i = 0; i < components_.size(); ++i)
      if (components_[i].name == name) return static_cast<int>(i);
    return kNull;
  }
  int ContainerId(const std::string& name) const {
    for (std::size_t i = 0; i < containers_.size(); ++i)
      if (containers_[i].name == name) return static_cast<int>(i);
    return kNull;
  }
  Node& NodeNamed(const std::string& name) {
    for (Node& n : nodes_)
      if (n.name == name) return n;
    return nodes_.front();  // the parser checked every name
  }
  VEKPLMComponent* ComponentPtr(int id) const {
    return id == kNull ? nullptr : components_[static_cast<std::size_t>(id)].component;
  }
  vek_model::CacheComponent CacheKey(int id) const {
    if (id == kNull) return {kNull, ""};
    const Component& c = components_[static_cast<std::size_t>(id)];
    return {id, c.plm.empty() ? "component:" + std::to_string(id) : "plm:" + c.plm};
  }
  std::vector<vek_model::CacheComponent> CacheKeys(const std::vector<std::string>& names) const {
    std::vector<vek_model::CacheComponent> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) keys.push_back(CacheKey(ComponentId(name)));
    return keys;
  }
  bool Resolves(const std::string& key) const {
    for (const Component& c : components_)
      if (!c.plm.empty() && key == "plm:" + c.plm && c.component->Resolvable()) return true;
    return false;
  }

  void Dispatch(const Command& c) {
    switch (c.verb) {
      case Verb::Layout:
        if (c.name == vek_sandbox::kNone)
          VEKFrmLayout::SetCurrentLayout(nullptr);
        else
          NewLayout();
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
      case Verb::Register: {
        int w = WindowId(c.name);
        Guarded("RegisterWindow", [&] { VEKCompassInTreeEnabler::RegisterWindow(windows_[w].window); });
        coloring_.Register(w);
        break;
      }
      case Verb::Unregister: {
        int w = WindowId(c.name);
        Guarded("UnregisterWindow", [&] { VEKCompassInTreeEnabler::UnregisterWindow(windows_[w].window); });
        coloring_.Unregister(w);
        break;
      }
      case Verb::Component: {
        VEKPLMIdentificator* identity = c.plm.empty() ? nullptr : new VEKPLMIdentificator(c.plm.c_str());
        Component& made = components_.emplace_back();
        made.name = c.name;
        made.id = c.id;
        made.plm = c.plm;
        made.redraw = c.redraw;
        made.component = new VEKPLMComponent(c.name.c_str(), identity, c.redraw);
        if (identity) identity->Release();
        made.component->SetResolvable(c.resolvable);
        break;
      }
      case Verb::Unload:
      case Verb::Load:
        if (VEKPLMComponent* comp = ComponentPtr(ComponentId(c.name))) comp->SetResolvable(c.verb == Verb::Load);
        break;
      case Verb::Answers: {
        Window& window = windows_[static_cast<std::size_t>(WindowId(c.name))];
        if (c.refuseGiven) SetRefusals(window, c.refuse);
        if (c.updateGiven) window.window->SetUpdateBehaviorResult(static_cast<HRESULT>(c.updateResult));
        break;
      }
      case Verb::Host:
        if (c.eventManager == 0 && VEKNavEventManager::Instance()) {
          VEKNavEventManager::SetPresent(false);
          cache_.EventManagerGone();
        }
        if (c.eventManager == 1) VEKNavEventManager::SetPresent(true);
        if (c.refreshEvents >= 0) VEKSession::Open()->SetAnswersRefreshEvents(c.refreshEvents == 1);
        refreshEvents_ = c.refreshEvents < 0 ? refreshEvents_ : c.refreshEvents == 1;
        if (c.space >= 0) VEKPLMSpaceServices::SetAvailable(c.space == 1);
        space_ = c.space < 0 ? space_ : c.space == 1;
        break;
      case Verb::Container: {
        Container& made = containers_.emplace_back();
        made.name = c.name;
        made.container = new VEKNavigContainer(c.name.c_str());
        for (const std::string& w : c.names) {
          Window& window = windows_[WindowId(w)];
          window.window->AddNavigContainer(made.container);
          window.containers.push_back(static_cast<int>(containers_.size()) - 1);
          ++made.hostReferences;
        }
        break;
      }
      case Verb::Node: {
        Node& made = nodes_.emplace_back();
        made.name = c.name;
        made.container = c.container.empty() ? kNull : ContainerId(c.container);
        made.object = c.object.empty() ? kNull : ComponentId(c.object);
        made.icon = c.icon;
        VEKBaseUnknown* holder =
            made.container == kNull ? nullptr : containers_[static_cast<std::size_t>(made.container)].container;
        made.node = new VEKGraphNode(holder, ComponentPtr(made.object), c.icon.c_str());
        VEKGraphNode::RegisterPixmapName(c.icon.c_str());
        if (made.container != kNull) ++containers_[static_cast<std::size_t>(made.container)].hostReferences;
        if (made.object != kNull) ++components_[static_cast<std::size_t>(made.object)].hostReferences;
        break;
      }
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
      case Verb::Unlock:
        LockUnlock(c);
        break;
      case Verb::Redeliver:
        if (kept_ && VEKNavEventManager::Instance()) {
          Guarded("the lock/unlock notification", [&] { VEKNavEventManager::Instance()->Publish(kept_); });
          cache_.LockUnlock(keptId_, keptComponents_, keptLock_, keptUser_, keptRecordable_);
        }
        break;
      case Verb::Refresh: {
        VEKListValVEKBaseUnknown_var objects;
        std::vector<vek_model::CacheComponent> named;
        for (const std::string& name : c.names) {
          int id = ComponentId(name);
          objects.Append(VEKBaseUnknown_var(ComponentPtr(id)));
          if (id != kNull) named.push_back(CacheKey(id));
        }
        Guarded("the refresh notification", [&] { VEKSession::Open()->Refresh(objects); });
        cache_.Refresh(named, !c.names.empty());
        break;
      }
      case Verb::EndTransaction:
        Guarded("the end of the transaction", [] { VEKApplication::MainApplication()->EndTransaction(); });
        cache_.EndTransaction([this](const std::string& key) { return Resolves(key); }, space_);
        break;
      case Verb::Read:
        Read(ComponentId(c.name), true);
        break;
      case Verb::Write:
      case Verb::WriteOrReset:
        Write(c);
        break;
      case Verb::SetEnv:
#if defined(_WIN32)
        _putenv_s(c.name.c_str(), c.value.c_str());
#else
        setenv(c.name.c_str(), c.value.c_str(), 1);
#endif
        break;
      case Verb::UnsetEnv:
#if defined(_WIN32)
        _putenv_s(c.name.c_str(), "");
#else
        unsetenv(c.name.c_str());
#endif
        break;
      case Verb::Activate:
      case Verb::RefreshCompass:
        Activate(c);
        break;
      case Verb::LateType:
        if (c.rendering)
          VEKDictionary::AddExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering,
                                      VEKQuadrantRenderingImpl::Make);
        else
          VEKDictionary::RemoveExtension(c.name.c_str(), IID_VEKIPLMCompassOpennessQuadrantRendering);
        lateTypes_[c.name] = c.rendering;
        break;
      case Verb::CheckType: {
        unsigned char found = 0;
        Guarded("CheckQuadrantImplementation",
                [&] { found = VEKCompassNavigatorUtilities::CheckQuadrantImplementation(VEKString(c.name.c_str())); });
        auto it = lateTypes_.find(c.name);
        int expected = it != lateTypes_.end() && it->second ? 1 : 0;
        vek_model::Reached(expected ? vek_model::Reach::CheckTypeImplemented : vek_model::Reach::CheckTypeNotImplemented);
        if (found != expected)
          Part("result", "CheckQuadrantImplementation(\"" + c.name + "\") = " + std::to_string(found),
               std::to_string(expected));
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

  void Open(const Command& c) {
    int w = WindowId(c.name);
    if (w == kNull) {
      Window& made = windows_.emplace_back();
      made.name = c.name;
      made.window = new VEKFrmWindow(c.name.c_str());
      w = static_cast<int>(windows_.size()) - 1;
    }
    Window& window = windows_[static_cast<std::size_t>(w)];
    SetRefusals(window, c.refuse);
    if (window.openIn != kNull) return;
    VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
    if (!layout) return;
    window.openIn = LayoutId(layout);
    Guarded("WINDOW_CREATED", [&] { layout->OpenWindow(window.window); });
    cache_.WindowNotified(window.openIn);
  }

  static void SetRefusals(Window& window, const std::vector<std::string>& refuse) {
    auto refused = [&](const char* word) { return std::find(refuse.begin(), refuse.end(), word) != refuse.end(); };
    window.refuseAccess = refused("access");
    window.refuseBehavior = refused("behavior");
    window.refuseCustomization = refused("customization");
    const IID* ids[] = {&IID_VEKIGraphContainerAccess, &IID_VEKIPLMCompassBehaviorMngt,
                        &IID_VEKIPLMCompassQuadrantsCustomizationMngt};
    bool refusals[] = {window.refuseAccess, window.refuseBehavior, window.refuseCustomization};
    for (int i = 0; i < 3; ++i) {
      if (refusals[i])
        window.window->RefuseInterface(*ids[i]);
      else
        window.window->AnswerInterface(*ids[i]);
    }
  }

  void Close(const Command& c) {
    Window& window = windows_[static_cast<std::size_t>(WindowId(c.name))];
    if (window.openIn == kNull) return;
    VEKFrmLayout* layout = layouts_[static_cast<std::size_t>(window.openIn)];
    int layoutId = window.openIn;
    window.openIn = kNull;
    Guarded("WINDOW_DELETED", [&] { layout->CloseWindow(window.window); });
    cache_.WindowNotified(layoutId);
  }

  void Focus(const Command& c) {
    VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
    if (!layout) return;
    if (c.name.empty()) {
      layout->SetCurrentWindow(nullptr);
      return;
    }
    Window& window = windows_[static_cast<std::size_t>(WindowId(c.name))];
    if (window.openIn == LayoutId(layout)) layout->SetCurrentWindow(window.window);
  }

  VEKIPLMCompassTreeUpdate* TreeUpdate(const Window& w) {
    void* out = nullptr;
    HRESULT hr = w.window->QueryInterface(IID_VEKIPLMCompassTreeUpdate, &out);
    if (hr < 0 || !out) Part("host", w.name + " does not answer VEKIPLMCompassTreeUpdate", "the adapter");
    return static_cast<VEKIPLMCompassTreeUpdate*>(static_cast<VEKBaseUnknown*>(out));
  }

  void Color(const Command& c) {
    int w = WindowId(c.name);
    Window& window = windows_[static_cast<std::size_t>(w)];
    VEKListPtrVEKBaseUnknown objects;
    std::vector<int> ids;
    VEKRawCollint red, green, blue, t;
    VEKRawCollint* arrays[] = {&red, &green, &blue, &t};
    std::vector<int> values[4];
    for (const vek_sandbox::ColorItem& item : c.colors) {
      ids.push_back(ComponentId(item.id));
      objects.Append(ComponentPtr(ids.back()));
      for (std::size_t k = 0; k < item.values.size() && k < 4; ++k) {
        arrays[k]->Append(item.values[k]);
        values[k].push_back(item.values[k]);
      }
    }
    VEKIPLMCompassTreeUpdate* update = TreeUpdate(window);
    long result = 0;
    Guarded("SetTreeRGBTForQuadrant",
            [&] { result = update->SetTreeRGBTForQuadrant(c.nullList ? nullptr : &objects, red, green, blue, t); });
    update->Release();
    Redraws(coloring_.Set(w, window.refuseAccess ? nullptr : &window.containers, c.nullList ? nullptr : &ids, values[0],
                          values[1], values[2], values[3]));
    if (result != 0) Part("result", "SetTreeRGBTForQuadrant = " + Hex(result), Hex(0));
  }

  void Reset(const Command& c) {
    int w = WindowId(c.name);
    VEKIPLMCompassTreeUpdate* update = TreeUpdate(windows_[static_cast<std::size_t>(w)]);
    long result = 0;
    Guarded("ResetTreeRGBTForQuadrant", [&] { result = update->ResetTreeRGBTForQuadrant(); });
    update->Release();
    Redraws(coloring_.Reset(w));
    if (result != 0) Part("result", "ResetTreeRGBTForQuadrant = " + Hex(result), Hex(0));
  }

  void Redraws(const std::vector<int>& asked) {
    for (int id : asked) {
      Component& comp = components_[static_cast<std::size_t>(id)];
      if (comp.redraw) ++comp.redraws;
    }
  }

  // What a display of the node with these candidates must call.
  void ExpectDisplay(Node& n, const std::vector<int>& candidates, int drawnIn = kNull) {
    n.expected.emplace_back("ResetNodePixmaps");
    if (std::optional<std::string> icon = coloring_.ColorIcon(n.container, candidates, drawnIn)) {
      n.expected.push_back("SetNodePixmap(" + *icon + ")");
      n.expected.push_back("SetNodeSecondaryPixmap(" + std::string(VEKGraphNode::isPixmapNameValid(n.icon.c_str())) +
                           ",0,0,1)");
    } else {
      n.expected.push_back("SetNodePixmap(" + n.icon + ")");
    }
  }

  // NodeIconDisplay2 with the node's own component as the one candidate.
  void DisplayNode(Node& n, int drawnIn = kNull) {
    VEKListValVEKBaseUnknown_var candidates;
    std::vector<int> ids;
    if (n.object != kNull) {
      candidates.Append(VEKBaseUnknown_var(ComponentPtr(n.object)));
      ids.push_back(n.object);
    }
    VEKUnicodeString icon(n.icon.c_str());
    Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n.node, icon); });
    ExpectDisplay(n, ids, drawnIn);
  }

  void Draw(const Command& c) {
    for (Node& n : nodes_) {
      if (n.container == kNull) continue;
      const Window& w = windows_[static_cast<std::size_t>(WindowId(c.name))];
      if (std::find(w.containers.begin(), w.containers.end(), n.container) == w.containers.end()) continue;
      DisplayNode(n, WindowId(c.name));
      // The drawn tree shows the lock status while the cache is on.
      if (n.object == kNull) continue;
      const bool on = VEKPLMLockCacheServices::isLockCacheActive() != 0;
      if (on != cache_.Active())
        Part("cache", std::string("isLockCacheActive() = ") + (on ? "1" : "0"), cache_.Active() ? "1" : "0");
      if (on) Read(n.object, false);
    }
  }

  void Display(const Command& c) {
    Node& n = NodeNamed(c.name);
    VEKUnicodeString icon(n.icon.c_str());
    if (c.via == DisplayVia::Single) {
      int id = ComponentId(c.names.front());
      Guarded("NodeIconDisplay", [&] { VEKCompassInTreeEnabler::NodeIconDisplay(ComponentPtr(id), n.node, icon); });
      if (id != kNull) ExpectDisplay(n, {id});
      return;
    }
    std::vector<std::string> names = c.names;
    if (c.via == DisplayVia::Default && n.object != kNull)
      names = {components_[static_cast<std::size_t>(n.object)].name};
    VEKListValVEKBaseUnknown_var candidates;
    std::vector<int> ids;
    for (const std::string& name : names) {
      ids.push_back(ComponentId(name));
      candidates.Append(VEKBaseUnknown_var(ComponentPtr(ids.back())));
    }
    Guarded("NodeIconDisplay2", [&] { VEKCompassInTreeEnabler::NodeIconDisplay2(candidates, n.node, icon); });
    ExpectDisplay(n, ids);
  }

  void LockUnlock(const Command& c) {
    const bool lock = c.verb == Verb::Lock;
    if (!VEKNavEventManager::Instance()) return;  // nothing to publish it
    VEKListPtrVEKIPLMComponent list;
    std::vector<int> ids;
    for (const std::string& name : c.names) {
      ids.push_back(ComponentId(name));
      list.Append(ComponentPtr(ids.back()));
    }
    auto* notification = new VEKDRUNavLockUnlockNotification(list, lock ? 1 : 0, VEKUnicodeString(c.user.c_str()));
    notification->SetListObjectsResult(static_cast<HRESULT>(c.listResult));
    for (int id : ids)
      if (id != kNull) ++components_[static_cast<std::size_t>(id)].hostReferences;
    Keep(notification, ids);
    notification->Release();  // kept
    keptId_ = ++notifications_;
    keptComponents_ = CacheKeys(c.names);
    keptLock_ = lock;
    keptUser_ = c.user;
    keptRecordable_ = c.listResult >= 0;
    Guarded("the lock/unlock notification", [&] { VEKNavEventManager::Instance()->Publish(notification); });
    cache_.LockUnlock(keptId_, keptComponents_, keptLock_, keptUser_, keptRecordable_);
    if (cache_.LastNotification() == keptId_) {
      rememberedId_ = keptId_;
      rememberedIds_ = ids;
    }
  }

  // References the notification the module remembers holds on a component,
  // beyond those the host's own hold on it counts.
  int RememberedReferences(int component) const {
    if (cache_.LastNotification() != rememberedId_ || rememberedId_ == keptId_) return 0;
    return static_cast<int>(std::count(rememberedIds_.begin(), rememberedIds_.end(), component));
  }

  void Keep(VEKNotification* notification, const std::vector<int>& ids) {
    if (notification) notification->AddRef();
    if (kept_) {
      kept_->Release();
      for (int id : keptIds_)
        if (id != kNull) --components_[static_cast<std::size_t>(id)].hostReferences;
    }
    kept_ = notification;
    keptIds_ = ids;
  }

  void Read(int id, bool asCommand) {
    VEKUnicodeString user(asCommand ? kUnset : ""), status(asCommand ? kUnset : "");
    long hr = 0;
    Guarded("getCacheValue", [&] { hr = VEKPLMLockCacheServices::getCacheValue(ComponentPtr(id), user, status); });
    vek_model::CacheReading got{hr, std::nullopt, std::nullopt};
    const char* before = asCommand ? kUnset : "";
    if (status.Str() != before) got.lockStatus = status.Str();
    if (user.Str() != before) got.lockUser = user.Str();
    bool off = std::getenv("PSD_NO_RESERVE_CACHE") != nullptr;
    vek_model::CacheReading expected = cache_.Read(CacheKey(id), off, LayoutId(VEKFrmLayout::GetCurrentLayout()),
                                                   VEKNavEventManager::Instance() != nullptr, refreshEvents_);
    if (!asCommand && expected.lockUser && expected.lockUser->empty()) expected.lockUser.reset();
    if (!asCommand && expected.lockStatus && expected.lockStatus->empty()) expected.lockStatus.reset();
    std::string who = id == kNull ? "null" : components_[static_cast<std::size_t>(id)].name;
    if (!(got == expected)) Part("cache", "getCacheValue(" + who + ") = " + ReadingText(got), ReadingText(expected));
  }

  void Write(const Command& c) {
    VEKListPtrVEKIPLMComponent list;
    VEKListValVEKUnicodeString users, statuses;
    for (const std::string& name : c.names) list.Append(ComponentPtr(ComponentId(name)));
    for (const std::string& u : c.users) users.Append(VEKUnicodeString(u.c_str()));
    for (const std::string& s : c.statuses) statuses.Append(VEKUnicodeString(s.c_str()));
    long hr = 0;
    const bool viaSetValues = c.verb == Verb::Write;
    Guarded(viaSetValues ? "setValues" : "setOrResetValues", [&] {
      hr = viaSetValues
               ? VEKPLMLockCacheServices::setValues(list, users, statuses)
               : VEKPLMLockCacheServices::setOrResetValues(list, users, statuses, static_cast<unsigned char>(c.set));
    });
    long expected = cache_.Write(CacheKeys(c.names), c.users, c.statuses, viaSetValues || c.set != 0);
    if (hr != expected)
      Part("result", std::string(viaSetValues ? "setValues" : "setOrResetValues") + " = " + Hex(hr), Hex(expected));
  }

  void Activate(const Command& c) {
    vek_model::CompassWindow compass;
    const Window* current = nullptr;
    if (VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout())
      if (VEKFrmWindow* w = layout->GetCurrentWindow())
        for (const Window& candidate : windows_)
          if (candidate.window == w) current = &candidate;
    if (current) {
      compass.exists = true;
      compass.behavior = !current->refuseBehavior;
      compass.customization = !current->refuseCustomization;
      compass.customizationRefusal = E_NOINTERFACE;
      compass.updateResult = current->window->UpdateBehaviorResult();
    }
    long hr = 0;
    vek_model::Activation expected;
    if (c.verb == Verb::Activate) {
      Guarded("ActivateQuadrantById", [&] {
        hr = VEKCompassNavigatorUtilities::ActivateQuadrantById(VEKString(c.name.c_str()), VEKString(c.value.c_str()));
      });
      expected = vek_model::ActivateQuadrant(compass, c.name, c.value);
    } else {
      Guarded("RefreshCompass", [&] { hr = VEKCompassNavigatorUtilities::RefreshCompass(VEKString(c.name.c_str())); });
      expected = vek_model::RefreshCompass(compass, c.name);
    }
    for (const Window& w : windows_) {
      std::vector<std::string> calls;
      calls.swap(w.window->CompassCalls());
      const std::vector<std::string> none;
      const std::vector<std::string>& want = &w == current ? expected.calls : none;
      if (calls != want) Part("compass", "compass of " + w.name + ": " + Joined(calls), Joined(want));
    }
    if (hr != expected.result) Part("result", "compass call = " + Hex(hr), Hex(expected.result));
  }

  void Exit() {
    Guarded("an exit handler", [] { VEKHostTesting::RunExitHandlers(); });
    Guarded("a delayed destruction", [] { VEKHostTesting::RunDelayedDestructions(); });
    cache_.Exit();
    exited_ = true;
  }

  // The host draws again the nodes of each object that asked, once the
  // module's call has returned, in the order the components were made.
  void Repaint() {
    if (requests_.empty()) return;
    std::vector<const VEKBaseUnknown*> requests;
    requests.swap(requests_);
    for (Component& comp : components_) {
      long asked = std::count_if(requests.begin(), requests.end(),
                                 [&](const VEKBaseUnknown* o) { return VEKSameIdentity(o, comp.component); });
      if (asked == 0) continue;
      int id = ComponentId(comp.name);
      for (Node& n : nodes_)
        if (n.object == id) DisplayNode(n);
    }
  }

  void Compare() {
    // A contract the module broke towards the host.
    const auto& faults = VEKHostTesting::HostFaults();
    if (faults.size() > faultsSeen_) Part("host fault", faults[faultsSeen_], "no host fault");
    for (Node& n : nodes_) {
      const auto& calls = n.node->Calls();
      std::vector<std::string> got(calls.begin() + static_cast<std::ptrdiff_t>(n.seenCalls), calls.end());
      n.seenCalls = calls.size();
      std::vector<std::string> want;
      want.swap(n.expected);
      if (got != want) Part("icons", "node " + n.name + ": " + Joined(got), "node " + n.name + ": " + Joined(want));
    }
    for (Component& comp : components_)
      if (comp.component->RedrawCount() != comp.redraws)
        Part("redraws", comp.name + " asked to redraw " + std::to_string(comp.component->RedrawCount()) + " times",
             std::to_string(comp.redraws) + " times");
    if ((g_bIsOneQuadrantActivated != 0) != coloring_.Flag())
      Part("flag", "g_bIsOneQuadrantActivated " + std::to_string(g_bIsOneQuadrantActivated),
           coloring_.Flag() ? "1" : "0");
    if ((VEKPLMLockCacheServices::isLockCacheActive() != 0) != cache_.Active())
      Part("cache", "isLockCacheActive() = " + std::to_string(VEKPLMLockCacheServices::isLockCacheActive()),
           cache_.Active() ? "1" : "0");
    int subscriptions = VEKApplication::MainApplication()->SubscriptionCount(1);
    if (subscriptions != cache_.TransactionSubscriptions())
      Part("cache", std::to_string(subscriptions) + " end-of-transaction subscription(s)",
           std::to_string(cache_.TransactionSubscriptions()));
    for (std::size_t i = 0; i < components_.size(); ++i) {
      const Component& comp = components_[i];
      long want = comp.hostReferences + coloring_.ObjectReferences(static_cast<int>(i)) +
                  cache_.References(static_cast<int>(i)) + RememberedReferences(static_cast<int>(i));
      long got = static_cast<long>(comp.component->RefCount());
      if (got != want)
        PartQuietly("references", comp.name + " holds " + std::to_string(got) + " references",
                    std::to_string(want) + " (" + std::to_string(comp.hostReferences) + " of the host)");
    }
    for (std::size_t i = 0; i < containers_.size(); ++i) {
      const Container& cont = containers_[i];
      long want = cont.hostReferences + coloring_.ContainerReferences(static_cast<int>(i));
      long got = static_cast<long>(cont.container->RefCount());
      if (got != want)
        PartQuietly("references", cont.name + " holds " + std::to_string(got) + " references",
                    std::to_string(want) + " (" + std::to_string(cont.hostReferences) + " of the host)");
    }
  }

  void Release() {
    Keep(nullptr, {});
    VEKFrmLayout::SetCurrentLayout(nullptr);
    for (VEKFrmLayout* layout : layouts_) layout->Release();
    layouts_.clear();
    for (Node& n : nodes_) n.node->Release();
    nodes_.clear();
    for (Container& c : containers_) c.container->Release();
    containers_.clear();
    for (Window& w : windows_) w.window->Release();
    windows_.clear();
    for (Component& c : components_) c.component->Release();
    components_.clear();
  }

  vek_model::ColoringModel coloring_;
  vek_model::LockCacheModel cache_;
  std::vector<VEKFrmLayout*> layouts_;
  std::vector<Window> windows_;
  std::vector<Component> components_;
  std::vector<Container> containers_;
  std::vector<Node> nodes_;
  std::map<std::string, bool> lateTypes_;
  std::vector<const VEKBaseUnknown*> requests_;
  VEKNotification* kept_ = nullptr;
  std::vector<int> keptIds_, rememberedIds_;
  int rememberedId_ = -1;
  int keptId_ = 0, notifications_ = 0;
  std::vector<vek_model::CacheComponent> keptComponents_;
  bool keptLock_ = false, keptRecordable_ = true;
  bool refreshEvents_ = true, space_ = true;
  std::string keptUser_;
  long baseline_ = 0;
  std::size_t faultsSeen_ = 0;
  bool exited_ = false;
  int index_ = -1;
  std::optional<Disagreement> quiet_;
};

}  // namespace

SessionOutcome PlaySession(const std::vector<Command>& commands, volatile int* progress) {
  SessionOutcome outcome;
  Player player;
  try {
    player.Start();
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (progress) *progress = static_cast<int>(i);
      player.Run(commands[i], static_cast<int>(i));
    }
    if (progress) *progress = -1;
    player.Finish();
  } catch (const Parting& p) {
    outcome.agreed = false;
    outcome.disagreement = p.d;
    return outcome;
  }
  if (player.Quiet()) {
    outcome.agreed = false;
    outcome.disagreement = *player.Quiet();
  }
  return outcome;
}

}  // namespace vek_validate
