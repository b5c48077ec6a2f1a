// What every model shares: the identity of a null pointer, the general
// failure code, and references counted by identity.
#pragma once

#include <cstddef>
#include <vector>

namespace vek_model {

inline constexpr int kNull = -1;
inline constexpr long kFail = static_cast<long>(static_cast<int>(0x80004005u));
inline constexpr long kNoInterface = static_cast<long>(static_cast<int>(0x80004002u));

// What a host call's result means, whatever its value: any negative result
// is a failure (E_FAIL, E_NOINTERFACE, E_UNEXPECTED, -1, the smallest 32-bit
// value), any other a success (S_OK, S_FALSE, the largest 32-bit value).
inline constexpr bool Failed(long code) { return code < 0; }
inline constexpr bool Succeeded(long code) { return code >= 0; }

// The host calls whose result the module reads, each counted by the class
// of code it answered (ReachedResult).
enum class HostCallKind : int {
  AccessQuery,         // a window's VEKIGraphContainerAccess
  BehaviorQuery,       // a window's VEKIPLMCompassBehaviorMngt
  CustomizationQuery,  // a window's VEKIPLMCompassQuadrantsCustomizationMngt
  RedrawQuery,         // a coloured object's VEKIRedrawEvent
  ComponentQuery,      // a refreshed object's VEKIPLMComponent
  GetEventManager,     // as the service is made
  GetResolutionSpace,  // at a purge
  Resolve,             // of a record's identificator at a purge
  GetIdentificator,    // of a recorded component without the identificator interface
  ListObjects,         // of a lock/unlock notification
  UpdateBehavior,      // of an activation
  Count
};
inline constexpr int kHostCallKinds = static_cast<int>(HostCallKind::Count);
// The classes of code counted for each call.
enum class CodeClass : int { Fail, OtherFailure, Ok, PositiveSuccess, Count };
inline constexpr int kCodeClasses = static_cast<int>(CodeClass::Count);
inline constexpr CodeClass ClassOf(long code) {
  return code == kFail  ? CodeClass::Fail
         : Failed(code) ? CodeClass::OtherFailure
         : code == 0    ? CodeClass::Ok
                        : CodeClass::PositiveSuccess;
}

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
