// A window's tree as one `draw` showed it, for the HTML page.
#pragma once

#include <string>
#include <vector>

namespace vek_sandbox {

struct NodeSnapshot {
  std::string name;
  int depth = 0;
  std::string icon;       // what SetNodePixmap set last ("" for none)
  std::string secondary;  // what SetNodeSecondaryPixmap set last ("" for none)
  std::string lock;       // the lock status the cache gives for the node's component
};

struct TreeSnapshot {
  std::string window;
  int line = 0;  // the script line of the draw
  std::vector<NodeSnapshot> nodes;
};

}  // namespace vek_sandbox
