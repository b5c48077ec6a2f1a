// What every model shares: the identity of a null pointer, the general
// failure code, and references counted by identity.
#pragma once

#include <cstddef>
#include <vector>

namespace vek_model {

inline constexpr int kNull = -1;
inline constexpr long kFail = static_cast<long>(static_cast<int>(0x80004005u));

// References held on each identity, kept up to date where what holds them
// changes, so that asking costs nothing however much is held. Identities are
// small and not negative; a null pointer (kNull) holds no reference.
class ReferenceCounts {
public:
  int operator[](int id) const {
    return id >= 0 && static_cast<std::size_t>(id) < counts_.size() ? counts_[Slot(id)] : 0;
  }
  void Add(int id, int n) {
    if (id < 0) return;
    if (static_cast<std::size_t>(id) >= counts_.size()) counts_.resize(Slot(id) + 1);
    counts_[Slot(id)] += n;
  }
  void Clear() { counts_.clear(); }

private:
  static std::size_t Slot(int id) { return static_cast<std::size_t>(id); }
  std::vector<int> counts_;
};

}  // namespace vek_model
