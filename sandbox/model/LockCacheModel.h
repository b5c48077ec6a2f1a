// What the lock-status cache must answer, stated over components given by
// the caller: an identity (kNull for a null pointer) and the key a record is
// found by (its PLM identity when it has one, else its own). Covers the
// switch by the first read and by the environment, reads and writes,
// lock/unlock notifications (the same one twice too), refreshes, the purge
// armed by window notifications and run at a transaction end, and the exit.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ModelTypes.h"

namespace vek_model {

struct CacheComponent {
  int id;           // kNull: a null pointer
  std::string key;  // records are found by it
};

// A getCacheValue answer; an output that stays none was left untouched.
struct CacheReading {
  long result = 0;
  std::optional<std::string> lockStatus, lockUser;
  bool operator==(const CacheReading&) const = default;
};

class LockCacheModel {
public:
  // getCacheValue. environmentOff: PSD_NO_RESERVE_CACHE is defined now (only
  // the first read looks). The service made by the first read subscribes to
  // the layout current then (kNull for none), to the event manager when there
  // is one and to the session's refreshes when it offers them.
  CacheReading Read(const CacheComponent& object, bool environmentOff, int currentLayout, bool eventManager = true,
                    bool refreshEvents = true);
  // setOrResetValues (setValues is set = true).
  long Write(const std::vector<CacheComponent>& components, const std::vector<std::string>& users,
             const std::vector<std::string>& statuses, bool set);
  // A lock/unlock notification object published by the navigation event
  // manager. recordable: it is of the exact class and lists its objects.
  void LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock, const std::string& user,
                  bool recordable = true);
  // A refresh naming these PLM components (null handles left out).
  void Refresh(const std::vector<CacheComponent>& components, bool anyNamed);
  // WINDOW_CREATED or WINDOW_DELETED sent by this layout.
  void WindowNotified(int layout);
  // The end of a transaction; resolves tells whether a key resolves in the
  // 3D space, spaceAvailable whether the space can be had at all.
  void EndTransaction(const std::function<bool(const std::string& key)>& resolves, bool spaceAvailable = true);
  void Exit();
  // The navigation event manager was destroyed: the service's lock/unlock
  // subscription went with it (a new manager has none).
  void EventManagerGone();

  bool Active() const { return active_; }
  bool Service() const { return service_; }
  bool Table() const { return table_; }
  int TransactionSubscriptions() const { return armed_ ? 1 : 0; }
  std::size_t RecordCount() const { return records_.size(); }
  // The notification the service looked at last, which the module holds
  // (none before the first one and after the exit clean-up).
  std::optional<int> LastNotification() const {
    return hasLastNotification_ && !cleanedUp_ ? std::optional<int>(lastNotification_) : std::nullopt;
  }
  // References the cache's records hold on a component: one per record
  // that holds it.
  int References(int component) const { return held_[component]; }

  struct Entry {
    int holder;                       // the component whose implementation the record holds
    std::optional<std::string> user;  // set: locked by this user
  };
  // The records by key.
  const std::map<std::string, Entry>& Records() const { return records_; }

private:
  // Every record is put in and taken out through these, which count the
  // references it holds.
  void Put(const std::string& key, const Entry& entry);
  std::map<std::string, Entry>::iterator Erase(std::map<std::string, Entry>::iterator record);

  bool decided_ = false, off_ = false;
  bool active_ = false, service_ = false, table_ = false, exitHandler_ = false, cleanedUp_ = false;
  bool armed_ = false, lockSubscribed_ = false, refreshSubscribed_ = false;
  int serviceLayout_ = -1;
  bool hasLastNotification_ = false;
  int lastNotification_ = 0;
  std::map<std::string, Entry> records_;
  ReferenceCounts held_;  // by component, beside records_
};

}  // namespace vek_model
