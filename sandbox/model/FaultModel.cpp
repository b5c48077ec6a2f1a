#include "FaultModel.h"

#include "ModelCoverage.h"
#include "PaletteModel.h"

namespace vek_model {

void FaultModel::RegisterPlayed(const ColoringBefore& before, bool disturbed) {
  if (!disturbed) {
    // The manager is made now if the module had none.
    managerMaybeMissing_ = false;
    return;
  }
  // A record that could not be made takes no colouring: the activation
  // count may part from the models' too.
  ColoringDisturbed();
  // A registration that raised counts nothing (the models count it): the
  // module's count may stay one lower, so that a later unregistration
  // deletes its manager where the models keep theirs, and the records the
  // models take off after that stay in the module.
  mayKeep_ = true;
  if (!before.manager) {
    // The manager may not have been made, and the records the models keep
    // without one then go in the models and stay in the module.
    managerMaybeMissing_ = true;
    Reached(Reach::FaultManagerMaybeMissing);
  }
}

void FaultModel::UnregisterPlayed(const ColoringBefore& before, bool recordsAfter, bool managerAfter, bool disturbed) {
  if (disturbed) ColoringDisturbed();
  // The module released its palette with its last record only if it had
  // its manager.
  const bool released = before.manager && !managerMaybeMissing_;
  // Without a manager in the models, the module has none either.
  if (!managerAfter) managerMaybeMissing_ = false;
  if (disturbed || !coloringLoose_ || !released || recordsAfter || mayKeep_) return;
  // Both registries are empty and the module released its palette.
  coloringLoose_ = false;
  Reached(Reach::FaultColoringCertainAgain);
}

void FaultModel::ColoringDisturbed() {
  if (!coloringLoose_) Reached(Reach::FaultColoringLoose);
  coloringLoose_ = true;
  if (!activationsLoose_) Reached(Reach::FaultActivationsLoose);
  activationsLoose_ = true;
}

void FaultModel::ColouringTakenOffByUnregister() {
  if (activationsLoose_) flagLoose_ = true;
}

void FaultModel::FlagDecided() { flagLoose_ = false; }

void FaultModel::CacheWritten(const std::vector<std::string>& keys, bool tableBefore, bool disturbed) {
  if (!disturbed) {
    if (tableLoose_) return;
    for (const std::string& key : keys)
      if (looseKeys_.erase(key)) Reached(Reach::FaultCacheCertainAgain);
    return;
  }
  if (!tableBefore) {
    if (!tableLoose_) Reached(Reach::FaultCacheTableLoose);
    tableLoose_ = true;
  }
  for (const std::string& key : keys)
    if (looseKeys_.insert(key).second) Reached(Reach::FaultCacheRecordLoose);
}

void FaultModel::CacheDisturbed() {
  if (!tableLoose_) Reached(Reach::FaultCacheTableLoose);
  tableLoose_ = true;
  mayKeepCache_ = true;
}

void FaultModel::CacheEmptied() {
  if (AnyCacheLoose()) Reached(Reach::FaultCacheCertainAgain);
  tableLoose_ = mayKeepCache_ = false;
  looseKeys_.clear();
}

void FaultModel::ExitDisturbed() {
  mayKeep_ = true;
  tableLoose_ = mayKeepCache_ = true;
}

bool FaultModel::ReadAllowed(long result, const std::optional<std::string>& status,
                             const std::optional<std::string>& user) {
  if (result < 0) return !status && !user;
  if (result != 0 || !status) return false;
  if (*status == "false") return !user;
  return *status == "true";  // with its user (a drawn node's read shows an empty one as none)
}

bool FaultModel::IsPaletteIconName(const std::string& name) {
  static const std::set<std::string> names = [] {
    std::set<std::string> all;
    for (int i = 0; i < kReferenceColorCount; ++i) all.insert(ReferenceIconName(i));
    return all;
  }();
  return names.count(name) != 0;
}

bool FaultModel::DisplayAllowed(const std::vector<std::string>& calls, const std::string& defaultIcon,
                                const std::string& secondary, bool cutShort) {
  // A raise may end the display after any call (or before the first).
  auto shortened = [&] {
    if (cutShort) Reached(Reach::FaultDisplayCutShort);
    return cutShort;
  };
  if (calls.empty()) return shortened();
  if (calls[0] != "ResetNodePixmaps") return false;
  if (calls.size() == 1) return shortened();
  const std::string prefix = "SetNodePixmap(";
  const std::string& set = calls[1];
  if (set.size() <= prefix.size() || set.rfind(prefix, 0) != 0 || set.back() != ')') return false;
  const std::string icon = set.substr(prefix.size(), set.size() - prefix.size() - 1);
  const bool colour = IsPaletteIconName(icon);
  if (calls.size() == 2) {
    if (icon == defaultIcon) {
      Reached(Reach::FaultDisplayDefault);
      return true;
    }
    return colour && shortened();
  }
  if (calls.size() == 3 && colour && calls[2] == "SetNodeSecondaryPixmap(" + secondary + ",0,0,1)") {
    Reached(Reach::FaultDisplayColour);
    return true;
  }
  return false;
}

}  // namespace vek_model
