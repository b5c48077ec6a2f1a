// What the sandbox, as the application, has made: layouts, windows,
// components, containers and tree nodes, by their script names. It holds one
// reference on each and gives them all back in Release.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "VEKApplicationFrame.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"

namespace vek_sandbox {

struct WindowEntry {
  std::string name;
  VEKFrmWindow* window = nullptr;
  VEKFrmLayout* openIn = nullptr;  // the layout that shows it; null while closed
};

struct ComponentEntry {
  std::string name;
  VEKPLMComponent* component = nullptr;
};

struct ContainerEntry {
  std::string name;
  VEKNavigContainer* container = nullptr;
  std::vector<std::string> windows;
};

struct NodeEntry {
  std::string name;
  VEKGraphNode* node = nullptr;
  std::string container, object, icon, parent;  // "" for none
  std::size_t seenCalls = 0;                    // pixmap calls already reported
};

// A node of a window's tree with its depth below the tree's roots.
struct TreeRow {
  NodeEntry* node;
  int depth;
};

class SandboxWorld {
public:
  SandboxWorld() = default;
  SandboxWorld(const SandboxWorld&) = delete;
  SandboxWorld& operator=(const SandboxWorld&) = delete;
  ~SandboxWorld() { Release(); }

  VEKFrmLayout* NewLayout();
  WindowEntry& WindowNamed(const std::string& name);  // made on first use
  ComponentEntry& AddComponent(const std::string& name, const std::string& plm, bool redraw, bool resolvable);
  ContainerEntry& AddContainer(const std::string& name, const std::vector<std::string>& windows);
  NodeEntry& AddNode(const std::string& name, const std::string& container, const std::string& object,
                     const std::string& icon, const std::string& parent);

  WindowEntry& Window(const std::string& name) { return windows_[windowIndex_.at(name)]; }
  // Null for the script's "null".
  VEKPLMComponent* Component(const std::string& name) const;
  NodeEntry& Node(const std::string& name) { return nodes_[nodeIndex_.at(name)]; }

  std::deque<WindowEntry>& Windows() { return windows_; }
  std::deque<NodeEntry>& Nodes() { return nodes_; }
  const std::deque<ComponentEntry>& Components() const { return components_; }
  // The nodes of a window's tree (their container shows in it), parents
  // before children, siblings in the order they were made.
  std::vector<TreeRow> TreeOf(const std::string& window);
  std::vector<NodeEntry*> NodesShowing(const VEKBaseUnknown* object);
  // The pixmap calls made on the node since the last time they were taken.
  std::vector<std::string> TakeCalls(NodeEntry& node);

  // The notification delivered last, kept so that it can be delivered again.
  void KeepNotification(VEKNotification* notification);
  VEKNotification* LastNotification() const { return lastNotification_; }

  // Gives back every reference the sandbox holds, without notifications.
  void Release();

private:
  void AddChildren(const std::string& parent, const std::vector<NodeEntry*>& inWindow, int depth,
                   std::vector<TreeRow>& rows);

  std::vector<VEKFrmLayout*> layouts_;
  std::deque<WindowEntry> windows_;
  std::deque<ComponentEntry> components_;
  std::deque<ContainerEntry> containers_;
  std::deque<NodeEntry> nodes_;
  std::map<std::string, std::size_t> windowIndex_, componentIndex_, containerIndex_, nodeIndex_;
  VEKNotification* lastNotification_ = nullptr;
};

}  // namespace vek_sandbox
