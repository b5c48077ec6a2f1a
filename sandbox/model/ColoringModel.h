// What the compass colouring must do, stated over small integer identities
// chosen by the caller (windows, objects, containers; kNull for a null
// pointer): the window registry with its records, the registration count and
// the manager's life, the activation count and g_bIsOneQuadrantActivated,
// the palette's life, the redraw requests and the colour icon a node shows.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ModelTypes.h"
#include "TableShapes.h"

namespace vek_model {

// What the module's load must give the VEKMetaClass of the interface it
// declares: its identifier (the module's own), name, base and second
// metaclasses by their class names ("" for none) and kind of class.
struct MetaClassArguments {
  bool ownIdentifier;
  std::string className, base, second;
  int typeOfClass;
  bool operator==(const MetaClassArguments&) const = default;
};

class ColoringModel {
public:
  static MetaClassArguments AccessMetaClass() { return {true, "VEKIGraphContainerAccess", "VEKBaseUnknown", "", 8}; }

  struct Record {
    explicit Record(int w) : window(w) {}
    int window;
    bool active = false;
    std::vector<int> containers;  // as the window last handed them out
    std::vector<int> red, green, blue, transparency;
    std::vector<std::pair<int, int>> index;     // (object, 1-based position): the first of each object
    std::vector<std::pair<int, int>> byObject;  // the same, sorted by object, to find one at once
    // The 1-based position of the object's entry, 0 when it has none.
    int PositionOf(int object) const;
  };

  void Register(int window);
  void Unregister(int window);
  // SetTreeRGBTForQuadrant on the window's adapter. objects null: a null
  // list. handedOut null: the window refuses VEKIGraphContainerAccess, else
  // the containers it hands out now. Gives the objects asked to redraw
  // (before filtering those that cannot redraw), in index order.
  std::vector<int> Set(int window, const std::vector<int>* handedOut, const std::vector<int>* objects,
                       const std::vector<int>& red, const std::vector<int>& green, const std::vector<int>& blue,
                       const std::vector<int>& transparency);
  // The same, keeping the arrays it is given rather than a copy.
  std::vector<int> Set(int window, const std::vector<int>* handedOut, const std::vector<int>* objects,
                       std::vector<int>&& red, std::vector<int>&& green, std::vector<int>&& blue,
                       std::vector<int>&& transparency);
  // The same, with what the window's VEKIGraphContainerAccess query gives:
  // a negative result refuses it, any other hands out these containers.
  struct Access {
    long result = 0;
    const std::vector<int>* containers = nullptr;  // read only on a success
  };
  std::vector<int> Set(int window, const Access& access, const std::vector<int>* objects, std::vector<int>&& red,
                       std::vector<int>&& green, std::vector<int>&& blue, std::vector<int>&& transparency);
  // ResetTreeRGBTForQuadrant on the window's adapter; gives the objects asked to redraw.
  std::vector<int> Reset(int window);
  // The colour icon a NodeIconDisplay2 sets on a node of the container with
  // these candidates; none: the node shows its default icon.
  std::optional<std::string> ColorIcon(int container, const std::vector<int>& candidates) const;
  // The same, for a node drawn in nodeWindow's tree (kNull: unknown): counts
  // a colour icon that another window's record gives.
  std::optional<std::string> ColorIcon(int container, const std::vector<int>& candidates, int nodeWindow) const;
  // Why ColorIcon answers what it does: the record that holds the
  // container (null: none), and the candidate and 1-based position that
  // chose the colour (position 0: none did).
  struct Choice {
    const Record* record = nullptr;
    int object = kNull, position = 0;
  };
  Choice ColorChoice(int container, const std::vector<int>& candidates) const;

  bool Flag() const { return flag_; }
  bool Manager() const { return manager_; }
  int Registered() const { return registered_; }
  int Activations() const { return activations_; }
  bool PaletteBuilt() const { return palette_; }
  // The records in registration order, each by the number of the
  // registration that made it.
  using Registry = std::map<long, Record>;
  const Registry& Records() const { return records_; }
  // The window's first record in registration order: the one a colouring,
  // a reset and an unregistration act on (null: none).
  const Record* FirstOf(int window) const;
  // References the module holds: on a coloured object (one per index entry)
  // and on a container (one per record that keeps it).
  int ObjectReferences(int object) const { return objectReferences_[object]; }
  int ContainerReferences(int container) const { return containerReferences_[container]; }

private:
  Registry::iterator First(int window);
  void TransientManager();  // the adapter's, which clears the flag
  // Takes the colouring off the window's first record; gives what it indexed.
  std::vector<int> TakeOff(int window, bool byUnregistration);
  // What a record holds, counted in (+1) or out (-1) of the indexes and the
  // references beside the records: every change to a record's containers or
  // index is made between Count(r, -1) and Count(r, +1).
  void Count(Registry::const_iterator r, int sign);

  Registry records_;
  long registrations_ = 0;
  // Beside the records, to find one at once: (window, registration) of every
  // record, and (container, registration) of every record holding the
  // container, both in registration order for each window or container.
  std::set<std::pair<int, long>> byWindow_, byContainer_;
  ReferenceCounts objectReferences_, containerReferences_;
  bool manager_ = false;
  int registered_ = 0;
  int activations_ = 0;
  bool flag_ = false;
  bool palette_ = false;
  // What the module's tables hold, for the coverage (a display steps it too).
  mutable TableShapes shapes_;
};

}  // namespace vek_model
