/*
 * Plays the lock-status cache as a small state machine over records found by component key. The
 * first read decides once whether the cache is off and, if it is on, makes the service with its
 * subscriptions. Without a table, a write fails until such a read has gone through, then makes the
 * table. Lock notifications and refreshes end in Write, while window notifications arm a purge
 * that the next transaction end runs. Exit empties the cache for good once there is a service or
 * table to clean up.
 */
#include "LockCacheModel.h"

#include "ModelCoverage.h"

namespace vek_model {

// The prefix of the key matters later, since EndTransaction resolves "plm:" keys only. Component 7
// with identity "A" gets "plm:A" when both calls succeed and "component:7" when either fails, so
// two components of one identity share a record.
CacheComponent LockCacheModel::Identify(int id, const std::optional<std::string>& plm, long componentQuery,
                                        std::optional<long> getIdentificator) {
  if (id == kNull) return {kNull, "", componentQuery};
  // GetIdentificator is asked only through a component handle, which the
  // VEKIPLMComponent query must give.
  const bool identified = Succeeded(componentQuery) &&
                          Answered(HostCallKind::GetIdentificator, getIdentificator.value_or(plm ? 0 : kFail)) && plm;
  return {id, identified ? "plm:" + *plm : "component:" + std::to_string(id), componentQuery};
}

MetaObjectArguments LockCacheModel::ServiceMetaObject(std::size_t instanceSize) {
  return {"VEKPLMLockCacheServices", "VEKNull", "VEKCompassNavigator", 1, instanceSize};
}

CommandArguments LockCacheModel::ServiceCommand() { return {true, std::nullopt}; }

CacheReading LockCacheModel::Read(const CacheComponent& object, bool environmentOff, int currentLayout,
                                  bool eventManager, bool refreshEvents) {
  // A false eventManager becomes a successful GetEventManager that hands out nothing, not a
  // failing call.
  return Read(object, environmentOff, currentLayout, ServiceAnswers{0, eventManager, refreshEvents});
}

CacheReading LockCacheModel::Read(const CacheComponent& object, bool environmentOff, int currentLayout,
                                  const ServiceAnswers& answers) {
  // Decided once for the model's life, even across Exit: later values of environmentOff are
  // ignored.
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
  // Tested before service_, which Exit clears: otherwise a read after the exit would make a second
  // service.
  if (cleanedUp_) {
    Reached(Reach::ReadAfterExit);
    return fail;
  }
  // Set before the null test below, so even a read of a null component lets later writes make the
  // table.
  active_ = true;
  if (!service_) {
    Reached(Reach::ReadMakesService);
    // A failing GetEventManager hands out nothing; a succeeding one the
    // manager there is (none: a success with nothing).
    const bool eventManager =
        Answered(HostCallKind::GetEventManager, answers.eventManager) && answers.eventManagerExists;
    const bool refreshEvents = answers.refreshEvents;
    if (!eventManager) Reached(Reach::ReadMakesServiceWithoutEventManager);
    if (!refreshEvents) Reached(Reach::ReadMakesServiceWithoutRefreshEvents);
    service_ = true;
    exitHandler_ = true;  // the service is destroyed at exit even without a table
    // The layout and both subscriptions are taken only here. A later read with another
    // currentLayout does not move them.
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
  // The presence of a user is the lock itself, so a record with an empty user name still reads
  // "true".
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
  // The table is made before the sizes are compared, so a call that fails on them, or one with
  // empty lists, still leaves a table and an exit handler behind.
  if (!table_) {
    if (!active_) {
      Reached(Reach::WriteBeforeFirstRead);
      return kFail;
    }
    Reached(Reach::WriteMakesTable);
    table_ = true;
    exitHandler_ = true;
  }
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
    // The old record must go first, because Put does not replace one. With a key listed twice, for
    // holders 3 then 5, holder 3 is counted in and out again and only 5 stays.
    if (auto it = records_.find(components[i].key); it != records_.end()) Erase(it);
    if (set)
      Put(components[i].key,
          {components[i].id, statuses[i] == "true" ? std::optional<std::string>(users[i]) : std::nullopt});
  }
  return 0;
}

void LockCacheModel::LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock,
                                const std::string& user, bool recordable) {
  LockUnlock(notification, components, lock, user, NotificationAnswers{true, recordable ? 0 : kFail});
}

void LockCacheModel::LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock,
                                const std::string& user, const NotificationAnswers& answers) {
  if (cleanedUp_) return Reached(Reach::LockAfterExit);
  if (!service_ || !lockSubscribed_) return Reached(Reach::LockNotSubscribed);
  // Only the last notification is remembered, and before its class and list are looked at. A
  // repeated one is dropped even if its list failed, while the sequence 1, 2, 1 is played three
  // times.
  if (hasLastNotification_ && lastNotification_ == notification) return Reached(Reach::LockSameAgain);
  hasLastNotification_ = true;
  lastNotification_ = notification;
  // Only the exact class is a lock or an unlock, remembered all the same.
  if (!answers.exactClass) return Reached(Reach::LockDerivedClass);
  if (!Answered(HostCallKind::ListObjects, answers.listResult)) return Reached(Reach::LockListFails);
  if (components.empty()) return Reached(Reach::LockEmptyList);
  Reached(lock ? Reach::LockRecordsLock : Reach::LockRecordsUnlock);
  Write(components, std::vector<std::string>(components.size(), user),
        std::vector<std::string>(components.size(), lock ? "true" : "false"), true);
}

void LockCacheModel::Refresh(const std::vector<CacheComponent>& components, bool anyNamed) {
  if (!service_ || !refreshSubscribed_ || cleanedUp_) return Reached(Reach::RefreshNotSubscribed);
  if (!anyNamed) return Reached(Reach::RefreshNamesNothing);
  std::vector<CacheComponent> forgotten;
  forgotten.reserve(components.size());
  for (const CacheComponent& c : components)
    if (c.id != kNull && Answered(HostCallKind::ComponentQuery, c.componentQuery)) forgotten.push_back(c);
  Reached(Reach::RefreshForgets);
  // The empty strings are there only to pass Write's size test, as a reset never reads them. Write
  // runs even when every component was filtered out, and may then make the table.
  Write(forgotten, std::vector<std::string>(forgotten.size()), std::vector<std::string>(forgotten.size()), false);
}

void LockCacheModel::WindowNotified(int layout) {
  if (!service_ || cleanedUp_) return;
  // A service made without a current layout holds kNull, which must not match a notification that
  // has none either.
  if (layout == kNull || layout != serviceLayout_) return Reached(Reach::WindowOfOtherLayout);
  if (!table_) return Reached(Reach::WindowWithoutTable);
  Reached(armed_ ? Reach::WindowArmsAgain : Reach::WindowArmsPurge);
  armed_ = true;
}

void LockCacheModel::EventManagerGone() {
  if (service_ && lockSubscribed_ && !cleanedUp_) Reached(Reach::EventManagerGoneWhileSubscribed);
  // The service is made only once, so nothing subscribes it again afterwards.
  lockSubscribed_ = false;
}

void LockCacheModel::EndTransaction(const std::function<bool(const std::string& key)>& resolves, bool spaceAvailable) {
  EndTransaction(
      [&resolves](const std::string& key) {
        return ResolveAnswer{0, resolves(key)};
      },
      SpaceAnswer{0, spaceAvailable, false});
}

void LockCacheModel::EndTransaction(const std::function<ResolveAnswer(const std::string& key)>& resolve,
                                    const SpaceAnswer& space) {
  if (!armed_) return Reached(Reach::TransactionIdle);
  // Disarmed before the space is asked for: a purge that cannot get it is not retried until
  // another window notification arms it.
  armed_ = false;
  if (!table_) return Reached(Reach::TransactionNoTable);
  // A success without the space available is the host's E_FAIL.
  const long got = Failed(space.result) || space.available ? space.result : kFail;
  if (!Answered(HostCallKind::GetResolutionSpace, got)) {
    if (Failed(space.result) && space.handOutOnFailure) Reached(Reach::SpaceHandedOutWithFailure);
    return Reached(Reach::TransactionNoSpace);
  }
  // Whether a record is locked plays no part here. Erase gives the next record, so only the branch
  // that keeps one advances the iterator.
  for (auto it = records_.begin(); it != records_.end();) {
    // A record without an identificator is never resolved, and always goes.
    bool stays = false;
    if (it->first.rfind("plm:", 0) == 0) {
      const ResolveAnswer a = resolve(it->first);
      stays = Answered(HostCallKind::Resolve, a.result) && a.found;
    }
    if (stays) {
      Reached(Reach::PurgeKeepsResolving);
      ++it;
      continue;
    }
    Reached(it->first.rfind("plm:", 0) == 0 ? Reach::PurgeRemovesUnresolved : Reach::PurgeRemovesUnidentified);
    it = Erase(it);
  }
}

void LockCacheModel::HostService() {
  Reached(service_ && !cleanedUp_ ? Reach::HostServiceBesideModules : Reach::HostServiceWithoutModules);
}

void LockCacheModel::Exit() {
  // Without a handler cleanedUp_ stays false, and a later read can still make the service.
  if (!exitHandler_) return Reached(Reach::ExitWithoutHandler);
  Reached(Reach::ExitCleansUp);
  exitHandler_ = false;
  cleanedUp_ = true;
  table_ = false;
  service_ = false;
  armed_ = false;
  records_.clear();
  // The records were cleared without Erase, so their references are dropped here in one go.
  held_.Clear();
}

void LockCacheModel::Put(const std::string& key, const Entry& entry) {
  // The key must be absent: emplace would leave an existing record as it is, yet the holder would
  // be counted again.
  records_.emplace(key, entry);
  held_.Add(entry.holder, 1);
}

std::map<std::string, LockCacheModel::Entry>::iterator LockCacheModel::Erase(
    std::map<std::string, Entry>::iterator record) {
  // The holder is read before the erase, which invalidates the iterator.
  held_.Add(record->second.holder, -1);
  return records_.erase(record);
}

}  // namespace vek_model
