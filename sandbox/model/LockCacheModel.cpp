#include "LockCacheModel.h"

namespace vek_model {

CacheReading LockCacheModel::Read(const CacheComponent& object, bool environmentOff, int currentLayout,
                                  bool eventManager, bool refreshEvents) {
  if (!decided_) {
    decided_ = true;
    off_ = environmentOff;
  }
  if (off_ || cleanedUp_) return {kFail, std::nullopt, std::nullopt};
  active_ = true;
  if (!service_) {
    service_ = true;
    exitHandler_ = true;  // the service is destroyed at exit even without a table
    serviceLayout_ = currentLayout;
    lockSubscribed_ = eventManager;
    refreshSubscribed_ = refreshEvents;
  }
  if (object.id == kNull || !table_) return {kFail, std::nullopt, std::nullopt};
  auto it = records_.find(object.key);
  if (it == records_.end()) return {kFail, std::nullopt, std::nullopt};
  if (it->second.user) return {0, "true", it->second.user};
  return {0, "false", std::nullopt};
}

long LockCacheModel::Write(const std::vector<CacheComponent>& components, const std::vector<std::string>& users,
                           const std::vector<std::string>& statuses, bool set) {
  if (cleanedUp_) return kFail;
  if (!table_) {
    if (!active_) return kFail;
    table_ = true;
    exitHandler_ = true;
  }
  if (users.size() != components.size() || statuses.size() != components.size()) return kFail;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (components[i].id == kNull) continue;
    records_.erase(components[i].key);
    if (set)
      records_[components[i].key] = {components[i].id,
                                     statuses[i] == "true" ? std::optional<std::string>(users[i]) : std::nullopt};
  }
  return 0;
}

void LockCacheModel::LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock,
                                const std::string& user, bool recordable) {
  if (!service_ || !lockSubscribed_ || cleanedUp_) return;
  if (hasLastNotification_ && lastNotification_ == notification) return;  // the same one again
  hasLastNotification_ = true;
  lastNotification_ = notification;
  if (!recordable || components.empty()) return;
  Write(components, std::vector<std::string>(components.size(), user),
        std::vector<std::string>(components.size(), lock ? "true" : "false"), true);
}

void LockCacheModel::Refresh(const std::vector<CacheComponent>& components, bool anyNamed) {
  if (!service_ || !refreshSubscribed_ || cleanedUp_ || !anyNamed) return;
  Write(components, std::vector<std::string>(components.size()), std::vector<std::string>(components.size()), false);
}

void LockCacheModel::WindowNotified(int layout) {
  if (service_ && !cleanedUp_ && layout != kNull && layout == serviceLayout_ && table_) armed_ = true;
}

void LockCacheModel::EndTransaction(const std::function<bool(const std::string& key)>& resolves, bool spaceAvailable) {
  if (!armed_) return;
  armed_ = false;
  if (!table_ || !spaceAvailable) return;
  for (auto it = records_.begin(); it != records_.end();) it = resolves(it->first) ? std::next(it) : records_.erase(it);
}

void LockCacheModel::Exit() {
  if (!exitHandler_) return;
  exitHandler_ = false;
  cleanedUp_ = true;
  table_ = false;
  service_ = false;
  armed_ = false;
  records_.clear();
}

int LockCacheModel::References(int component) const {
  int n = 0;
  for (const auto& [key, entry] : records_) n += entry.holder == component ? 1 : 0;
  return n;
}

}  // namespace vek_model
