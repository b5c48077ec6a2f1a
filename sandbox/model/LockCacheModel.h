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
  int id;                   // kNull: a null pointer
  std::string key;          // records are found by it
  long componentQuery = 0;  // what its VEKIPLMComponent query gives (a refresh asks it)
};

// A getCacheValue answer; an output that stays none was left untouched.
struct CacheReading {
  long result = 0;
  std::optional<std::string> lockStatus, lockUser;
  bool operator==(const CacheReading&) const = default;
};

// What the host answers the service as it is made: GetEventManager's result
// and whether there is a manager to hand out; whether the session offers its
// refreshes.
struct ServiceAnswers {
  long eventManager = 0;
  bool eventManagerExists = true;
  bool refreshEvents = true;
};

// A lock/unlock notification as the service sees it: of the exact class or
// of a derived one (another class name), and what its ListObjects gives.
struct NotificationAnswers {
  bool exactClass = true;
  long listResult = 0;
};

// What GetResolutionSpace gives at a purge: the chosen result (a success
// hands out the space when it is available, E_FAIL otherwise), and whether a
// failure hands the space out all the same.
struct SpaceAnswer {
  long result = 0;
  bool available = true;
  bool handOutOnFailure = false;
};
// What Resolve of a record's identificator gives: its result, and whether it
// finds a loaded component (handed out only with a success).
struct ResolveAnswer {
  long result = 0;
  bool found = false;
};

// What the module must pass when it asks for the service's metaclass, and
// when its constructor builds the command base.
struct MetaObjectArguments {
  std::string className, extendedName, frameworkName;
  int typeOfClass;
  std::size_t instanceSize;
  bool operator==(const MetaObjectArguments&) const = default;
};
struct CommandArguments {
  bool nullParent;
  std::optional<std::string> name;  // none: a null name
  bool operator==(const CommandArguments&) const = default;
};

class LockCacheModel {
public:
  // A component as the cache's records find it: by its PLM identity (plm)
  // when the record made for it gets an identificator, that is when its
  // VEKIPLMComponent query and GetIdentificator succeed (the component answers
  // no VEKIAdpPLMIdentificator itself), else by its own identity.
  // getIdentificator: the result chosen for it (none: the host's own, S_OK
  // with an identity, E_FAIL without).
  static CacheComponent Identify(int id, const std::optional<std::string>& plm, long componentQuery = 0,
                                 std::optional<long> getIdentificator = std::nullopt);
  // The service's metaclass, asked of fct_RetrieveMetaObject; instanceSize
  // is the size of one service object.
  static MetaObjectArguments ServiceMetaObject(std::size_t instanceSize);
  // What a service's constructor gives its VEKCommand base.
  static CommandArguments ServiceCommand();

  // getCacheValue. environmentOff: PSD_NO_RESERVE_CACHE is defined now (only
  // the first read looks). The service made by the first read subscribes to
  // the layout current then (kNull for none), to the event manager when there
  // is one and to the session's refreshes when it offers them.
  CacheReading Read(const CacheComponent& object, bool environmentOff, int currentLayout, bool eventManager = true,
                    bool refreshEvents = true);
  CacheReading Read(const CacheComponent& object, bool environmentOff, int currentLayout,
                    const ServiceAnswers& answers);
  // setOrResetValues (setValues is set = true).
  long Write(const std::vector<CacheComponent>& components, const std::vector<std::string>& users,
             const std::vector<std::string>& statuses, bool set);
  // A lock/unlock notification object published by the navigation event
  // manager. recordable: it is of the exact class and lists its objects.
  void LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock, const std::string& user,
                  bool recordable = true);
  void LockUnlock(int notification, const std::vector<CacheComponent>& components, bool lock, const std::string& user,
                  const NotificationAnswers& answers);
  // A refresh naming these PLM components (null handles left out); those
  // whose VEKIPLMComponent query fails are not forgotten.
  void Refresh(const std::vector<CacheComponent>& components, bool anyNamed);
  // WINDOW_CREATED or WINDOW_DELETED sent by this layout.
  void WindowNotified(int layout);
  // The end of a transaction; resolves tells whether a key resolves in the
  // 3D space, spaceAvailable whether the space can be had at all.
  void EndTransaction(const std::function<bool(const std::string& key)>& resolves, bool spaceAvailable = true);
  void EndTransaction(const std::function<ResolveAnswer(const std::string& key)>& resolve, const SpaceAnswer& space);
  // The host makes a VEKPLMLockCacheServices of its own through the exported
  // constructor and destroys it: its subscriptions come and go with it, and
  // the module's service, its subscriptions and the cache stay as they were.
  void HostService();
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
