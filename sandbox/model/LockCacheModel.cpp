/*
 * Keeps lock statuses by component key and steps them through reads, writes, notifications, a
 * purge and the exit, counting outcomes with Reached. The first read, unless the environment turns
 * the cache off, makes the service that the notification handlers need; a later write makes the
 * table, without which a read finds nothing. LockUnlock and Refresh change records through Write,
 * while a window notification arms a purge for the next EndTransaction. Once Exit has cleaned up,
 * cleanedUp_ stays set and reads and writes fail.
 */
#include "LockCacheModel.h"

#include "ModelCoverage.h"

namespace vek_model {

CacheReading LockCacheModel::Read(const CacheComponent& object, bool environmentOff, int currentLayout,
                                  bool eventManager, bool refreshEvents) {
  // Only the first read looks at environmentOff, even when its object is null; later reads go by
  // off_.
  if (!decided_) {
    decided_ = true;
    off_ = environmentOff;
    if (!off_) Reached(Reach::ReadDecidesOn);
  }
  CacheReading fail{kFail, std::nullopt, std::nullopt};
  if (off_) {
    Reached(Reach::ReadOffByEnvironment);
    return fail;
  }
  if (cleanedUp_) {
    Reached(Reach::ReadAfterExit);
    return fail;
  }
  // Set before the null check, so reading a null pointer is enough to let a later Write make the
  // table.
  active_ = true;
  if (!service_) {
    Reached(Reach::ReadMakesService);
    if (!eventManager) Reached(Reach::ReadMakesServiceWithoutEventManager);
    if (!refreshEvents) Reached(Reach::ReadMakesServiceWithoutRefreshEvents);
    service_ = true;
    exitHandler_ = true;  // the service is destroyed at exit even without a table
    serviceLayout_ = currentLayout;
    lockSubscribed_ = eventManager;
    refreshSubscribed_ = refreshEvents;
  }
  if (object.id == kNull) {
    Reached(Reach::ReadNull);
    return fail;
  }
  if (!table_) {
    Reached(Reach::ReadNoTable);
    return fail;
  }
  auto it = records_.find(object.key);
  if (it == records_.end()) {
    Reached(Reach::ReadMiss);
    return fail;
  }
  if (it->second.user) {
    Reached(Reach::ReadLocked);
    return {0, "true", it->second.user};
  }
  Reached(Reach::ReadUnlocked);
  return {0, "false", std::nullopt};
}

long LockCacheModel::Write(const std::vector<CacheComponent>& components, const std::vector<std::string>& users,
                           const std::vector<std::string>& statuses, bool set) {
  if (cleanedUp_) {
    Reached(Reach::WriteAfterExit);
    return kFail;
  }
  if (!table_) {
    if (!active_) {
      Reached(Reach::WriteBeforeFirstRead);
      return kFail;
    }
    Reached(Reach::WriteMakesTable);
    table_ = true;
    exitHandler_ = true;
  }
  // Checked after the table is made: a call with mismatched sizes fails and changes no record, yet
  // the new table stays.
  if (users.size() != components.size() || statuses.size() != components.size()) {
    Reached(Reach::WriteSizesDiffer);
    return kFail;
  }
  if (!components.empty()) Reached(set ? Reach::WriteSets : Reach::WriteResets);
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (components[i].id == kNull) {
      Reached(Reach::WriteSkipsNull);
      continue;
    }
    // The old record goes first because emplace in Put would keep it. With one key given twice,
    // statuses "true" then "false", the second entry replaces the first and the key ends unlocked.
    if (auto it = records_.find(components[i].key); it != records_.end()) Erase(it);
    if (set)
      Put(components[i].key,
          {components[i].id, statuses[i] == "true" ? std::optional<std::string>(users[i]) : std::nullopt});
  }
  return 0;
}

void LockCacheModel::LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock,
                                const std::string& user, bool recordable) {
  if (cleanedUp_) return Reached(Reach::LockAfterExit);
  if (!service_ || !lockSubscribed_) return Reached(Reach::LockNotSubscribed);
  if (hasLastNotification_ && lastNotification_ == notification) return Reached(Reach::LockSameAgain);
  // Remembered before the list is looked at, so a notification whose list fails is ignored when it
  // comes again at once. Only the last one is kept: 5, 6, 5 handles 5 twice.
  hasLastNotification_ = true;
  lastNotification_ = notification;
  if (!recordable) return Reached(Reach::LockListFails);
  if (components.empty()) return Reached(Reach::LockEmptyList);
  Reached(lock ? Reach::LockRecordsLock : Reach::LockRecordsUnlock);
  Write(components, std::vector<std::string>(components.size(), user),
        std::vector<std::string>(components.size(), lock ? "true" : "false"), true);
}

void LockCacheModel::Refresh(const std::vector<CacheComponent>& components, bool anyNamed) {
  if (!service_ || !refreshSubscribed_ || cleanedUp_) return Reached(Reach::RefreshNotSubscribed);
  if (!anyNamed) return Reached(Reach::RefreshNamesNothing);
  Reached(Reach::RefreshForgets);
  // The blank users and statuses are there to pass Write's size check; a reset does not read them.
  Write(components, std::vector<std::string>(components.size()), std::vector<std::string>(components.size()), false);
}

void LockCacheModel::WindowNotified(int layout) {
  if (!service_ || cleanedUp_) return;
  // serviceLayout_ can itself be kNull, so the comparison alone would accept a null layout.
  if (layout == kNull || layout != serviceLayout_) return Reached(Reach::WindowOfOtherLayout);
  if (!table_) return Reached(Reach::WindowWithoutTable);
  Reached(armed_ ? Reach::WindowArmsAgain : Reach::WindowArmsPurge);
  armed_ = true;
}

void LockCacheModel::EventManagerGone() {
  if (service_ && lockSubscribed_ && !cleanedUp_) Reached(Reach::EventManagerGoneWhileSubscribed);
  lockSubscribed_ = false;
}

void LockCacheModel::EndTransaction(const std::function<bool(const std::string& key)>& resolves, bool spaceAvailable) {
  if (!armed_) return Reached(Reach::TransactionIdle);
  // Disarmed before the space is checked: a transaction without it uses up the purge, and a new
  // window notification must arm another.
  armed_ = false;
  if (!table_) return Reached(Reach::TransactionNoTable);
  if (!spaceAvailable) return Reached(Reach::TransactionNoSpace);
  for (auto it = records_.begin(); it != records_.end();) {
    if (resolves(it->first)) {
      Reached(Reach::PurgeKeepsResolving);
      ++it;
      continue;
    }
    Reached(it->first.rfind("plm:", 0) == 0 ? Reach::PurgeRemovesUnresolved : Reach::PurgeRemovesUnidentified);
    it = Erase(it);
  }
}

void LockCacheModel::Exit() {
  if (!exitHandler_) return Reached(Reach::ExitWithoutHandler);
  Reached(Reach::ExitCleansUp);
  exitHandler_ = false;
  cleanedUp_ = true;
  table_ = false;
  service_ = false;
  armed_ = false;
  records_.clear();
  held_.Clear();
}

void LockCacheModel::Put(const std::string& key, const Entry& entry) {
  records_.emplace(key, entry);
  held_.Add(entry.holder, 1);
}

std::map<std::string, LockCacheModel::Entry>::iterator LockCacheModel::Erase(
    std::map<std::string, Entry>::iterator record) {
  // Counted out first, because the erase destroys the record that names the holder.
  held_.Add(record->second.holder, -1);
  return records_.erase(record);
}

}  // namespace vek_model
