// What the sandbox, as the application, has made: layouts, windows,
// components, containers and tree nodes, by the ids of their script names
// (NameTable). It holds one reference on each and gives them all back in
// Release.
//
// Sized for large sessions: about 40 bytes an object beside the host's own,
// no lookup by text, and nothing that walks every object. The tree of a
// window is linked (children, nodes of a container, nodes of a component),
// and the nodes and windows the module touched during a command are noted
// as it happens, so that a command costs what it touches.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SandboxScript.h"
#include "VEKApplicationFrame.h"
#include "VEKHostComponents.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"

namespace vek_sandbox {

// A node of a window's tree with its depth below the tree's roots.
struct TreeRow {
  NameId node;
  int depth;
};

class SandboxWorld {
public:
  explicit SandboxWorld(const NameTable& names);
  SandboxWorld(const SandboxWorld&) = delete;
  SandboxWorld& operator=(const SandboxWorld&) = delete;
  ~SandboxWorld() { Release(); }

  const NameTable& Names() const { return names_; }
  std::string_view Name(NameId id) const { return names_.Name(id); }

  VEKFrmLayout* NewLayout();
  // Made on first use; null when the host had no memory for it.
  VEKFrmWindow* WindowNamed(NameId window);
  // far: in a page of its own at an address sharing its low 32 bits with
  // every other far component's (VEKFarPages.h). False when far was asked
  // and no such page could be had: the component is then made near.
  bool AddComponent(NameId component, const std::string& plm, bool redraw, bool resolvable, bool far = false);
  void AddContainer(NameId container, const std::vector<NameId>& windows);
  void AddNode(NameId node, NameId container, NameId component, const std::string& icon, NameId parent);

  VEKFrmWindow* Window(NameId window) const;
  // The layout that shows the window; null while it is closed.
  VEKFrmLayout* OpenIn(NameId window) const;
  void SetOpenIn(NameId window, VEKFrmLayout* layout);
  // Null for kNoName (the script's "null").
  VEKPLMComponent* Component(NameId component) const;
  // The component made for this implementation object, or kNoName: found
  // by its address, never by its name.
  NameId ComponentOf(const VEKBaseUnknown* object);
  // The window made for this host window, or kNoName.
  NameId WindowOf(const VEKFrmWindow* window) const;
  VEKGraphNode* Node(NameId node) const;
  NameId ObjectOf(NameId node) const { return At(node).component; }
  NameId ContainerOf(NameId node) const { return At(node).container; }
  // What the world made for the name (null when nothing, or no memory for it).
  const VEKBaseUnknown* Object(NameId id) const { return At(id).object; }
  // The layouts made, in order: a layout's index, or -1 for null or another.
  int LayoutIndex(const VEKFrmLayout* layout) const;
  // Every window made, in the order of their names' declaration.
  const std::vector<NameId>& Windows() const { return windows_; }

  // The nodes of a window's tree (their container shows in it), parents
  // before children, siblings in the order they were made. No recursion: a
  // chain of any depth is walked with an explicit stack.
  std::vector<TreeRow> TreeOf(NameId window);
  // The nodes showing a component, in the order they were made.
  std::vector<NameId> NodesShowing(NameId component) const;

  // The pixmap calls made on the node since they were last taken.
  std::vector<std::string> TakeCalls(NameId node);
  // The nodes that got a pixmap call, and the windows whose compass was
  // handed out, since the last take (in the order it happened).
  std::vector<NameId> TakeTouchedNodes();
  std::vector<NameId> TakeWatchedWindows();
  // Every name of the kind the world made an object for, in id order.
  std::vector<NameId> AllOf(NameKind kind) const;
  // The same names, handed to visit(id) one by one, with nothing allocated:
  // for what runs after every command.
  template <class Visit>
  void ForEachOf(NameKind kind, Visit&& visit) const {
    if (const std::vector<NameId>* made = MadeOf(kind)) {
      for (NameId id : *made) visit(id);
      return;
    }
    for (std::size_t id = 0; id < entries_.size(); ++id)
      if (entries_[id].object && names_.Kind(static_cast<NameId>(id)) == kind) visit(static_cast<NameId>(id));
  }

  // The notification delivered last, kept so that it can be delivered again.
  void KeepNotification(VEKNotification* notification);
  VEKNotification* LastNotification() const { return lastNotification_; }

  // Gives back every reference the sandbox holds, without notifications,
  // and the far pages no component holds any more.
  void Release();

private:
  class TrackedNode;
  class TrackedWindow;

  // One made object; which links are used depends on its kind.
  struct Entry {
    VEKBaseUnknown* object = nullptr;                                   // one reference
    NameId parent = kNoName, container = kNoName, component = kNoName;  // a node's
    // window: first of its containers (an index into edges_); component:
    // newest node showing it; container: newest node in it; node: newest child.
    std::int32_t first = kNoName;
    NameId nextSibling = kNoName, nextInContainer = kNoName, nextOfComponent = kNoName;  // a node's
    std::uint32_t mark = 0;  // window: index + 1 of its layout; container: the draw that showed it
  };
  struct Edge {
    NameId container;
    std::int32_t next;
  };

  Entry& At(NameId id);
  const Entry& At(NameId id) const;
  // The components and containers made, in id order (each is made once and
  // kept until Release); null for the other kinds.
  const std::vector<NameId>* MadeOf(NameKind kind) const {
    return kind == NameKind::Component ? &components_ : kind == NameKind::Container ? &containers_ : nullptr;
  }
  static void NoteMade(std::vector<NameId>& made, NameId id);
  void NoteTouched(NameId node);
  void NoteWatched(NameId window);

  const NameTable& names_;
  std::deque<Entry> entries_;  // by name id; a deque, so growing never copies it
  std::vector<Edge> edges_;
  std::vector<NameId> windows_;
  std::vector<NameId> components_, containers_;
  std::vector<VEKFrmLayout*> layouts_;
  std::vector<NameId> touched_, watched_;
  // Components by address: sorted up to sorted_, then at most
  // kUnsortedAtMost made since (more only until the next lookup), so that
  // lookups and new components can interleave at a small cost each.
  static constexpr std::size_t kUnsortedAtMost = 1024;
  std::vector<std::pair<const VEKBaseUnknown*, NameId>> byAddress_;
  std::size_t sorted_ = 0;
  std::uint32_t drawStamp_ = 0;
  VEKNotification* lastNotification_ = nullptr;
};

}  // namespace vek_sandbox
