/*
 * Keeps every host object the sandbox makes in one table indexed by name id, with the trees, the
 * windows' containers and the nodes of a component threaded through it as linked lists of ids. The
 * Add functions make an object and push it at the head of its lists, which TreeOf and NodesShowing
 * walk later. Containers and components have to be added before the nodes that use them, because a
 * node takes both pointers from the table when it is made. Overrides on nodes and windows note the
 * ids that get calls, and the Take functions hand those notes over and reset them.
 */
#include "SandboxWorld.h"

#include <algorithm>
#include <utility>

#include "VEKCompassServices.h"
#include "VEKFarPages.h"
#include "VEKHostTesting.h"

namespace vek_sandbox {

// A host tree node that tells the world when the module sets its icons, so
// that the runner reports those calls without looking at every node.
class SandboxWorld::TrackedNode final : public VEKGraphNode {
public:
  TrackedNode(SandboxWorld& world, NameId id, VEKBaseUnknown* container, VEKBaseUnknown* object, const char* icon)
      : VEKGraphNode(container, object, icon), world_(world), id_(id) {}
  HRESULT SetNodePixmap(const VEKUnicodeString& iconName) override {
    world_.NoteTouched(id_);
    return VEKGraphNode::SetNodePixmap(iconName);
  }
  HRESULT SetNodeSecondaryPixmap(const VEKUnicodeString& iconName, int a, int b, int c) override {
    world_.NoteTouched(id_);
    return VEKGraphNode::SetNodeSecondaryPixmap(iconName, a, b, c);
  }
  HRESULT ResetNodePixmaps() override {
    world_.NoteTouched(id_);
    return VEKGraphNode::ResetNodePixmaps();
  }
  // True exactly while the id waits in touched_, so a node called many times is listed once.
  bool touched = false;

private:
  SandboxWorld& world_;
  NameId id_;
};

// A host window that tells the world when its compass is handed out: only
// such a window can have compass calls to report after a command.
class SandboxWorld::TrackedWindow final : public VEKFrmWindow {
public:
  TrackedWindow(SandboxWorld& world, NameId id, const char* name) : VEKFrmWindow(name), world_(world), id_(id) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    // Noted before the base class answers, so a query that is then refused counts too.
    if (iid == IID_VEKIPLMCompassBehaviorMngt || iid == IID_VEKIPLMCompassQuadrantsCustomizationMngt)
      world_.NoteWatched(id_);
    return VEKFrmWindow::QueryInterface(iid, out);
  }
  using VEKBaseUnknown::QueryInterface;
  NameId Id() const { return id_; }
  bool watched = false;

private:
  SandboxWorld& world_;
  NameId id_;
};

SandboxWorld::SandboxWorld(const NameTable& names) : names_(names) {}

SandboxWorld::Entry& SandboxWorld::At(NameId id) {
  auto index = static_cast<std::size_t>(id);
  // Growing to the size of the name table at once spares a resize for each new id. Callers keep an
  // Entry reference across further At calls, which is sound because a deque resized at its end
  // leaves references valid; a vector here would break them. The id must not be negative.
  if (index >= entries_.size()) entries_.resize(std::max(index + 1, names_.Size()));
  return entries_[index];
}

const SandboxWorld::Entry& SandboxWorld::At(NameId id) const {
  static const Entry none;
  // An id out of range, kNoName included, reads as the shared empty entry, so the const getters
  // answer null or kNoName without growing the table.
  auto index = static_cast<std::size_t>(id);
  return id >= 0 && index < entries_.size() ? entries_[index] : none;
}

VEKFrmLayout* SandboxWorld::NewLayout() {
  auto* layout = new VEKFrmLayout;
  // Windows remember their layout by its position here, so this list must only grow until Release.
  if (layout) layouts_.push_back(layout);
  return layout;
}

VEKFrmWindow* SandboxWorld::WindowNamed(NameId window) {
  Entry& e = At(window);
  // A failed allocation leaves the entry empty: the next call tries again, and windows_ still gets
  // the name once.
  if (!e.object) {
    e.object = new TrackedWindow(*this, window, std::string(Name(window)).c_str());
    if (e.object) windows_.push_back(window);
  }
  return static_cast<VEKFrmWindow*>(e.object);
}

bool SandboxWorld::AddComponent(NameId component, const std::string& plm, bool redraw, bool resolvable, bool far) {
  VEKPLMIdentificator* identity = plm.empty() ? nullptr : new VEKPLMIdentificator(plm.c_str());
  // Armed for the component's own allocation alone, after its identity's.
  bool placedFar = far && VEKHostTesting::PlaceNextComponentFar();
  auto* made = new VEKPLMComponent(std::string(Name(component)).c_str(), identity, redraw);
  if (placedFar && !VEKHostTesting::IsFarPage(made)) placedFar = false;  // its allocation failed
  // Runs whether or not a placement was armed, so an unused one cannot carry over to a later
  // component.
  VEKHostTesting::CancelPlacement();
  if (identity) identity->Release();  // the component holds its own reference
  if (made) {
    VEKHostTesting::SetResolvable(made, resolvable);
    // Appended unsorted; ComponentOf sorts the tail when it has grown too long.
    byAddress_.emplace_back(made, component);
  }
  At(component).object = made;
  if (made) NoteMade(components_, component);
  // True whenever far was not asked, even if the allocation failed, so this does not tell whether
  // the component exists; Component(id) does.
  return placedFar || !far;
}

void SandboxWorld::AddContainer(NameId container, const std::vector<NameId>& windows) {
  auto* made = new VEKNavigContainer(std::string(Name(container)).c_str());
  At(container).object = made;
  if (made) NoteMade(containers_, container);
  for (NameId w : windows) {
    // A window not made yet is passed over here, but the edge below is recorded all the same.
    if (VEKFrmWindow* window = Window(w)) VEKHostTesting::AddNavigContainer(window, made);
    Entry& shownIn = At(w);
    // The new edge points at the window's former first one. With no edges yet, a window's first
    // container gets edge 0 (next kNoName) and its second gets edge 1 (next 0), leaving first at
    // 1.
    edges_.push_back({container, shownIn.first});
    shownIn.first = static_cast<std::int32_t>(edges_.size() - 1);
  }
}

void SandboxWorld::AddNode(NameId node, NameId container, NameId component, const std::string& icon, NameId parent) {
  VEKBaseUnknown* holder = container == kNoName ? nullptr : At(container).object;
  VEKBaseUnknown* shown = Component(component);
  Entry& n = At(node);
  // When this gives null the node is still linked below; the tree and component walks skip entries
  // without an object.
  n.object = new TrackedNode(*this, node, holder, shown, icon.c_str());
  // The application ships an image for every default icon it uses.
  VEKHostTesting::RegisterPixmapName(icon.c_str());
  n.parent = parent;
  n.container = container;
  n.component = component;
  // Newest first: a walk with a stack then meets them oldest first.
  if (parent != kNoName) {
    n.nextSibling = At(parent).first;
    At(parent).first = node;
  }
  if (container != kNoName) {
    n.nextInContainer = At(container).first;
    At(container).first = node;
  }
  if (component != kNoName) {
    n.nextOfComponent = At(component).first;
    At(component).first = node;
  }
}

VEKFrmWindow* SandboxWorld::Window(NameId window) const { return static_cast<VEKFrmWindow*>(At(window).object); }

VEKFrmLayout* SandboxWorld::OpenIn(NameId window) const {
  std::uint32_t mark = At(window).mark;
  return mark ? layouts_[mark - 1] : nullptr;
}

void SandboxWorld::SetOpenIn(NameId window, VEKFrmLayout* layout) {
  // Zero means closed: a null or unknown layout has index -1 and gives mark 0, while index 2 gives
  // mark 3, which OpenIn reads back as layouts_[2].
  At(window).mark = static_cast<std::uint32_t>(LayoutIndex(layout) + 1);
}

VEKPLMComponent* SandboxWorld::Component(NameId component) const {
  return component == kNoName ? nullptr : static_cast<VEKPLMComponent*>(At(component).object);
}

NameId SandboxWorld::ComponentOf(const VEKBaseUnknown* object) {
  // The components made since the last merge are looked through one by one
  // while they are few; once they are more, they are sorted and merged into
  // the sorted part, which a lookup halves.
  if (byAddress_.size() - sorted_ > kUnsortedAtMost) {
    const auto middle = byAddress_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    // Only the tail needs sorting, as the front already is. With sorted_ at 3000 and 4025 entries,
    // the tail of 1025 exceeds 1024 and is merged, and sorted_ becomes 4025.
    std::sort(middle, byAddress_.end());
    std::inplace_merge(byAddress_.begin(), middle, byAddress_.end());
    sorted_ = byAddress_.size();
  }
  const auto middle = byAddress_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  // Pairs compare by address, then by id. The search relies on kNoName ordering before real ids,
  // so that it lands on the object's own pair and not past it.
  auto it = std::lower_bound(byAddress_.begin(), middle, std::make_pair(object, kNoName));
  if (it != middle && it->first == object) return it->second;
  for (it = middle; it != byAddress_.end(); ++it)
    if (it->first == object) return it->second;
  return kNoName;
}

NameId SandboxWorld::WindowOf(const VEKFrmWindow* window) const {
  // The cast gives null for a null pointer and for a window the world did not make.
  auto* tracked = dynamic_cast<const TrackedWindow*>(window);
  return tracked ? tracked->Id() : kNoName;
}

int SandboxWorld::LayoutIndex(const VEKFrmLayout* layout) const {
  // The current layout is nearly always the newest one.
  for (std::size_t i = layouts_.size(); layout && i-- > 0;)
    if (layouts_[i] == layout) return static_cast<int>(i);
  return -1;
}

VEKGraphNode* SandboxWorld::Node(NameId node) const { return static_cast<VEKGraphNode*>(At(node).object); }

std::vector<TreeRow> SandboxWorld::TreeOf(NameId window) {
  // The containers the window shows get this draw's stamp; a node is in the
  // tree when its container has it.
  const std::uint32_t stamp = ++drawStamp_;
  std::vector<NameId> containers;
  for (std::int32_t e = At(window).first; e != kNoName; e = edges_[static_cast<std::size_t>(e)].next) {
    NameId c = edges_[static_cast<std::size_t>(e)].container;
    if (At(c).mark == stamp) continue;  // the same container twice
    At(c).mark = stamp;
    containers.push_back(c);
  }
  auto shown = [&](NameId node) {
    const Entry& n = At(node);
    return n.object && n.container != kNoName && At(n.container).mark == stamp;
  };
  std::vector<NameId> roots;
  // A node whose parent is not shown in this window, or was never made, starts a tree of its own
  // at depth 0 instead of being lost.
  for (NameId c : containers)
    for (NameId n = At(c).first; n != kNoName; n = At(n).nextInContainer)
      if (At(n).object && (At(n).parent == kNoName || !shown(At(n).parent))) roots.push_back(n);
  // The container lists run newest first and one after another; sorting by id gives one order
  // across all containers.
  std::sort(roots.begin(), roots.end());

  std::vector<TreeRow> rows;
  std::vector<TreeRow> stack;
  for (NameId root : roots) {
    stack.push_back({root, 0});
    while (!stack.empty()) {
      TreeRow row = stack.back();
      stack.pop_back();
      rows.push_back(row);
      // If A got child B and then C, its list reads C, B. Both are pushed in that order, B is
      // popped first, and the rows come out A, B, C with depths 0, 1, 1.
      for (NameId child = At(row.node).first; child != kNoName; child = At(child).nextSibling)
        if (shown(child)) stack.push_back({child, row.depth + 1});
    }
  }
  return rows;
}

std::vector<NameId> SandboxWorld::NodesShowing(NameId component) const {
  std::vector<NameId> nodes;
  for (NameId n = At(component).first; n != kNoName; n = At(n).nextOfComponent)
    if (At(n).object) nodes.push_back(n);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

std::vector<std::string> SandboxWorld::TakeCalls(NameId node) {
  std::vector<std::string> taken;
  // The swap leaves the node's own record empty, so the next take gives only later calls.
  if (VEKGraphNode* n = Node(node)) taken.swap(VEKHostTesting::Calls(n));
  return taken;
}

void SandboxWorld::NoteTouched(NameId node) {
  // The id must be that of a made node still in the table, since the object is used without a null
  // check.
  auto* n = static_cast<TrackedNode*>(At(node).object);
  if (n->touched) return;
  n->touched = true;
  touched_.push_back(node);
}

void SandboxWorld::NoteWatched(NameId window) {
  auto* w = static_cast<TrackedWindow*>(At(window).object);
  if (w->watched) return;
  w->watched = true;
  watched_.push_back(window);
}

std::vector<NameId> SandboxWorld::TakeTouchedNodes() {
  std::vector<NameId> taken;
  taken.swap(touched_);
  // Without this reset the node would not be noted again after its first take.
  for (NameId n : taken) static_cast<TrackedNode*>(At(n).object)->touched = false;
  return taken;
}

std::vector<NameId> SandboxWorld::TakeWatchedWindows() {
  std::vector<NameId> taken;
  taken.swap(watched_);
  for (NameId w : taken) static_cast<TrackedWindow*>(At(w).object)->watched = false;
  return taken;
}

std::vector<NameId> SandboxWorld::AllOf(NameKind kind) const {
  std::vector<NameId> all;
  ForEachOf(kind, [&](NameId id) { all.push_back(id); });
  return all;
}

void SandboxWorld::NoteMade(std::vector<NameId>& made, NameId id) {
  // Keeps the list sorted and free of duplicates, so ForEachOf visits in the same id order as its
  // scan of the whole table.
  const auto at = std::lower_bound(made.begin(), made.end(), id);
  if (at == made.end() || *at != id) made.insert(at, id);
}

void SandboxWorld::KeepNotification(VEKNotification* notification) {
  // The new reference is taken before the old one is dropped, so keeping the same notification
  // again cannot destroy it in between.
  if (notification) notification->AddRef();
  if (lastNotification_) lastNotification_->Release();
  lastNotification_ = notification;
}

void SandboxWorld::Release() {
  KeepNotification(nullptr);
  // Cleared first, so that the host's current layout is not one given back below.
  VEKHostTesting::SetCurrentLayout(nullptr);
  for (VEKFrmLayout* layout : layouts_) layout->Release();  // a layout lets its windows go
  layouts_.clear();
  // Nodes first (they hold their containers and components), then
  // containers, windows and components.
  for (NameKind kind : {NameKind::Node, NameKind::Container, NameKind::Window, NameKind::Component})
    for (std::size_t id = 0; id < entries_.size(); ++id)
      if (entries_[id].object && names_.Kind(static_cast<NameId>(id)) == kind) {
        entries_[id].object->Release();
        entries_[id].object = nullptr;
      }
  entries_.clear();
  edges_.clear();
  windows_.clear();
  components_.clear();
  containers_.clear();
  touched_.clear();
  watched_.clear();
  byAddress_.clear();
  // Must go back to zero together with byAddress_: ComponentOf subtracts it from the size, and the
  // unsigned result would wrap.
  sorted_ = 0;
  // A far component the module still holds keeps its page until it goes.
  VEKHostTesting::GiveBackFarPages();
}

}  // namespace vek_sandbox
