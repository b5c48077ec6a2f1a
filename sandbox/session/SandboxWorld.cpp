/*
 * Makes the host objects of a session and finds them again by script name. Windows, components,
 * containers and nodes each sit in a deque, with a map from name to position; entries are only
 * appended until Release, so positions and references stay good until then. Windows must exist
 * before a container names them, and containers and components before a node does. Trees are
 * worked out from the stored names on each call.
 */
#include "SandboxWorld.h"

#include <algorithm>

#include "SandboxScript.h"

namespace vek_sandbox {

namespace {
template <class T>
void ReleaseAll(std::deque<T>& entries, auto member) {
  for (auto& e : entries)
    if (e.*member) (e.*member)->Release();
  entries.clear();
}
}  // namespace

VEKFrmLayout* SandboxWorld::NewLayout() {
  auto* layout = new VEKFrmLayout;
  if (layout) layouts_.push_back(layout);
  return layout;
}

WindowEntry& SandboxWorld::WindowNamed(const std::string& name) {
  auto it = windowIndex_.find(name);
  if (it != windowIndex_.end()) return windows_[it->second];
  // The position is recorded before the entry is added, so it is the size at that moment: the
  // third window gets 2.
  windowIndex_[name] = windows_.size();
  WindowEntry& w = windows_.emplace_back();
  w.name = name;
  w.window = new VEKFrmWindow(name.c_str());
  return w;
}

ComponentEntry& SandboxWorld::AddComponent(const std::string& name, const std::string& plm, bool redraw,
                                           bool resolvable) {
  VEKPLMIdentificator* identity = plm.empty() ? nullptr : new VEKPLMIdentificator(plm.c_str());
  componentIndex_[name] = components_.size();
  ComponentEntry& c = components_.emplace_back();
  c.name = name;
  c.component = new VEKPLMComponent(name.c_str(), identity, redraw);
  if (identity) identity->Release();  // the component holds its own reference
  if (c.component) c.component->SetResolvable(resolvable);
  return c;
}

ContainerEntry& SandboxWorld::AddContainer(const std::string& name, const std::vector<std::string>& windows) {
  containerIndex_[name] = containers_.size();
  ContainerEntry& c = containers_.emplace_back();
  c.name = name;
  c.container = new VEKNavigContainer(name.c_str());
  c.windows = windows;
  // Window does not create: a name that WindowNamed has not made yet throws std::out_of_range.
  for (const std::string& w : windows) Window(w).window->AddNavigContainer(c.container);
  return c;
}

NodeEntry& SandboxWorld::AddNode(const std::string& name, const std::string& container, const std::string& object,
                                 const std::string& icon, const std::string& parent) {
  // Both lookups come before anything is stored, so an unknown container or object throws and
  // leaves the world unchanged.
  VEKBaseUnknown* holder = container.empty() ? nullptr : containers_[containerIndex_.at(container)].container;
  VEKBaseUnknown* shown = object.empty() ? nullptr : Component(object);
  nodeIndex_[name] = nodes_.size();
  NodeEntry& n = nodes_.emplace_back();
  n.name = name;
  n.container = container;
  n.object = object;
  n.icon = icon;
  n.parent = parent;
  n.node = new VEKGraphNode(holder, shown, icon.c_str());
  // The application ships an image for every default icon it uses.
  VEKGraphNode::RegisterPixmapName(icon.c_str());
  return n;
}

VEKPLMComponent* SandboxWorld::Component(const std::string& name) const {
  if (name == kNull) return nullptr;
  return components_[componentIndex_.at(name)].component;
}

std::vector<TreeRow> SandboxWorld::TreeOf(const std::string& window) {
  std::vector<NodeEntry*> inWindow;
  for (auto& n : nodes_) {
    if (n.container.empty() || !n.node) continue;
    const auto& shownIn = containers_[containerIndex_.at(n.container)].windows;
    if (std::find(shownIn.begin(), shownIn.end(), window) != shownIn.end()) inWindow.push_back(&n);
  }
  std::vector<TreeRow> rows;
  for (NodeEntry* n : inWindow) {
    // Only parents in this same window count: a node whose parent is shown elsewhere becomes a
    // root here, at depth 0.
    bool parentShown =
        std::any_of(inWindow.begin(), inWindow.end(), [&](NodeEntry* p) { return p->name == n->parent; });
    if (parentShown) continue;
    rows.push_back({n, 0});
    AddChildren(n->name, inWindow, 1, rows);
  }
  return rows;
}

// Goes depth first, a child's subtree before its next sibling. With B and C under A and D under B,
// A is followed by B at 1, D at 2, C at 1.
void SandboxWorld::AddChildren(const std::string& parent, const std::vector<NodeEntry*>& inWindow, int depth,
                               std::vector<TreeRow>& rows) {
  for (NodeEntry* n : inWindow)
    if (n->parent == parent) {
      rows.push_back({n, depth});
      AddChildren(n->name, inWindow, depth + 1, rows);
    }
}

std::vector<NodeEntry*> SandboxWorld::NodesShowing(const VEKBaseUnknown* object) {
  std::vector<NodeEntry*> shown;
  // Matches by identity, not by script name, so nodes naming different components can both be
  // found.
  for (auto& n : nodes_)
    if (n.node && !n.object.empty() && VEKSameIdentity(Component(n.object), object)) shown.push_back(&n);
  return shown;
}

std::vector<std::string> SandboxWorld::TakeCalls(NodeEntry& node) {
  if (!node.node) return {};
  const auto& calls = node.node->Calls();
  // With 3 calls seen out of 5, the last two are returned; min keeps the start within a list
  // shorter than the count.
  std::vector<std::string> taken(calls.begin() + static_cast<std::ptrdiff_t>(std::min(node.seenCalls, calls.size())),
                                 calls.end());
  node.seenCalls = calls.size();
  return taken;
}

void SandboxWorld::KeepNotification(VEKNotification* notification) {
  // AddRef comes first so that keeping the same notification again cannot free it in between.
  if (notification) notification->AddRef();
  if (lastNotification_) lastNotification_->Release();
  lastNotification_ = notification;
}

// Also run by the destructor; a second run finds the lists empty and the notification null.
void SandboxWorld::Release() {
  KeepNotification(nullptr);
  VEKFrmLayout::SetCurrentLayout(nullptr);
  for (VEKFrmLayout* layout : layouts_) layout->Release();  // a layout lets its windows go
  layouts_.clear();
  ReleaseAll(nodes_, &NodeEntry::node);
  ReleaseAll(containers_, &ContainerEntry::container);
  ReleaseAll(windows_, &WindowEntry::window);
  ReleaseAll(components_, &ComponentEntry::component);
  windowIndex_.clear();
  componentIndex_.clear();
  containerIndex_.clear();
  nodeIndex_.clear();
}

}  // namespace vek_sandbox
