// The shapes of the module's hand-written tables, for the coverage report,
// as far as the sandbox can know them without looking inside the module:
//
// - A window's icon-name index is keyed by exact colours, which the models
//   know: it is replicated here slot by slot (the same home slot, linear
//   probing, at most half full, 16 slots at first, doubling), fed with the
//   colours the module must cache (the first display of each coloured
//   object finds or caches its colour; a later one of the same object keeps
//   the name it found), and emptied where the colouring is taken off.
// - The window registry's two key tables are keyed by addresses (of the
//   windows, and of the containers' implementations), which the models do
//   not see: what is counted is the keys each holds, so the capacities it
//   grows at (16 slots at first, doubling past a quarter full), a key under
//   two places, a removal that frees a key while many stay, and the emptying
//   with the registry. Where a key's home slot lies is not known here, so no
//   collision or wrap of these tables is counted.
// - The colouring's object index is the host's table: its size is counted,
//   and the removals of a large one.
//
// Records are named by their address in the colouring model, which keeps
// them in place for their life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace vek_model {

class TableShapes {
public:
  // A record for the window was appended to the registry.
  void Registered(int window);
  // The record leaves the registry (its colouring already taken off).
  void Removed(const void* record, int window, const std::vector<int>& containers);
  // The registry holds no record any more.
  void RegistryEmptied();
  // A colouring handed the record these containers in place of those.
  void ContainersReplaced(const std::vector<int>& before, const std::vector<int>& after);
  // A colouring built the record's object index with entries; replaced: the
  // entries of the index it replaced (0: none).
  void IndexBuilt(const void* record, std::size_t entries, std::size_t replaced);
  // The record's colouring was taken off: its object index of entries and
  // its icon-name cache are gone.
  void TakenOff(const void* record, std::size_t entries, bool byUnregistration);
  // A node showed object's colour (r, g, b) from the record's colouring.
  void Displayed(const void* record, int object, int r, int g, int b);

private:
  // A key table of the registry: the places under each key.
  struct KeyTable {
    std::map<int, int> places;
    unsigned slots = 0;
  };
  // Gives whether the key was new.
  static bool Link(KeyTable& table, int key, bool windows);
  static void Unlink(KeyTable& table, int key, bool windows);
  static void Clear(KeyTable& table, bool windows);

  // A window's icon-name index, slot by slot.
  struct IconIndex {
    struct Slot {
      int r = 0, g = 0, b = 0;
      bool taken = false;
    };
    std::vector<Slot> slots;
    std::size_t held = 0;
    unsigned shift = 0;
    std::set<int> kept;  // objects whose index entry keeps its name
  };
  static std::size_t Home(const IconIndex& index, int r, int g, int b);
  static void Place(IconIndex& index, int r, int g, int b);
  static void Add(IconIndex& index, int r, int g, int b);

  KeyTable windows_, containers_;
  std::map<const void*, IconIndex> icons_;
};

}  // namespace vek_model
