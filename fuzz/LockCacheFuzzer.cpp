// Sequences of the lock cache's entry points and of the host notifications
// that feed it (reads, writes, resets, lock/unlock notifications, the same
// one delivered again, a derived class, refreshes, windows opened and closed,
// transaction ends, host exit), checked after every step against a model of
// what the cache must answer. At the end the host exits and no component may
// be left alive.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKNavigationTree.h"
#include "VEKPLMLockCacheServices.h"
#include "VEKPLMServices.h"

namespace {

// A notification of a class derived from the lock/unlock one: not handled.
class FuzzDerivedNotification : public VEKDRUNavLockUnlockNotification {
  VEK_DECLARE_METACLASS(FuzzDerivedNotification)
public:
  using VEKDRUNavLockUnlockNotification::VEKDRUNavLockUnlockNotification;
};
VEK_DEFINE_CLASS_METACLASS(FuzzDerivedNotification, VEKDRUNavLockUnlockNotification, "Fuzz")

constexpr int kComponents = 5;
constexpr int kMaxSteps = 48;
// PLM identities: two components share one, one has none.
const char* const kIdentities[kComponents] = {"A", "A", "B", nullptr, "C"};
const char* const kUsers[] = {"alice", "bob", ""};
const char* const kStatuses[] = {"true", "false", "", "TRUE", "true "};

using Reading = std::optional<std::optional<std::string>>;  // none: not held; inner none: not locked

struct Model {
  bool active = false, cleanedUp = false, service = false, table = false, exitRegistered = false, armed = false;
  bool lockSubscribed = false, refreshSubscribed = false;
  VEKFrmLayout* serviceLayout = nullptr;
  const VEKNotification* last = nullptr;
  std::map<std::string, std::optional<std::string>> records;  // by key: locked by user, or not locked
  bool resolvable[kComponents] = {true, true, true, true, true};
  bool spaceAvailable = true;

  static std::string Key(int c) {
    return kIdentities[c] ? std::string("id:") + kIdentities[c] : "c:" + std::to_string(c);
  }
};

class Run {
public:
  explicit Run(FuzzedDataProvider& in) : in_(in) {}

  void Play() {
    eventManager_ = in_.ConsumeBool() || in_.ConsumeBool();
    VEKNavEventManager::SetPresent(eventManager_);
    sessionAnswers_ = in_.ConsumeIntegralInRange<int>(0, 3) != 0;
    VEKSession::Open()->SetAnswersRefreshEvents(sessionAnswers_);
    for (auto*& layout : layouts_) layout = Hold(new VEKFrmLayout);
    VEKFrmLayout::SetCurrentLayout(layouts_[0]);
    for (int c = 0; c < kComponents; ++c) {
      VEKPLMIdentificator* identity = kIdentities[c] ? new VEKPLMIdentificator(kIdentities[c]) : nullptr;
      components_[c] = Hold(new VEKPLMComponent("c", identity, true));
      if (identity) identity->Release();
    }
    void* tearOff = nullptr;  // another interface pointer of the third component
    components_[2]->QueryInterface(IID_VEKIRedrawEvent, &tearOff);
    tearOff_ = Hold(static_cast<VEKBaseUnknown*>(tearOff));
    other_ = Hold(new VEKNavigContainer("not a PLM component"));

    for (int step = 0; step < kMaxSteps && in_.remaining_bytes() > 0; ++step) {
      Step();
      Check();
    }
    Exit();
    Check();
    if (kept_) kept_->Release();
    kept_ = nullptr;
  }

private:
  template <class T>
  T* Hold(T* object) {
    held_.push_back(VEKBaseUnknown_var::Adopt(object));
    return object;
  }
  int PickComponentOrNull() { return in_.ConsumeIntegralInRange<int>(-1, kComponents - 1); }
  VEKPLMComponent* Ptr(int c) const { return c < 0 ? nullptr : components_[c]; }

  void Step() {
    switch (in_.ConsumeIntegralInRange<int>(0, 11)) {
      case 0:
        Read();
        break;
      case 1:
        Write();
        break;
      case 2:
        LockNotification(false);
        break;
      case 3:
        LockNotification(true);
        break;
      case 4:
        Redeliver();
        break;
      case 5:
        Refresh();
        break;
      case 6:
        OpenWindow();
        break;
      case 7:
        CloseWindow();
        break;
      case 8:
        VEKFrmLayout::SetCurrentLayout(layouts_[in_.ConsumeIntegralInRange<int>(0, 1)]);
        break;
      case 9:
        EndTransaction();
        break;
      case 10:
        Toggle();
        break;
      default:
        Exit();
        break;
    }
  }

  // -------------------------------------------------------------------------
  void Read() {
    int pick = in_.ConsumeIntegralInRange<int>(-1, kComponents);  // the last: the tear-off
    VEKBaseUnknown* object = pick == kComponents ? tearOff_ : Ptr(pick);
    Reading expected = ModelRead(pick == kComponents ? 2 : pick);
    CheckRead(object, expected);
  }

  Reading ModelRead(int c) {
    if (m_.cleanedUp) return std::nullopt;
    m_.active = true;
    if (!m_.service) {
      m_.service = true;
      m_.exitRegistered = true;
      m_.lockSubscribed = eventManager_;
      m_.serviceLayout = VEKFrmLayout::GetCurrentLayout();
      m_.refreshSubscribed = sessionAnswers_;
    }
    if (c < 0 || !m_.table) return std::nullopt;
    auto it = m_.records.find(Model::Key(c));
    if (it == m_.records.end()) return std::nullopt;
    return it->second;
  }

  static void CheckRead(VEKBaseUnknown* object, const Reading& expected) {
    VEKUnicodeString user("before"), status("before");
    long result = VEKPLMLockCacheServices::getCacheValue(object, user, status);
    if (!expected) {
      VEK_FUZZ_CHECK(result == E_FAIL && user.Str() == "before" && status.Str() == "before",
                     "not held, yet %ld \"%s\" \"%s\"", result, user.Str().c_str(), status.Str().c_str());
    } else if (*expected) {
      VEK_FUZZ_CHECK(result == 0 && status.Str() == "true" && user.Str() == **expected,
                     "locked by \"%s\", yet %ld \"%s\" \"%s\"", (*expected)->c_str(), result, user.Str().c_str(),
                     status.Str().c_str());
    } else {
      VEK_FUZZ_CHECK(result == 0 && status.Str() == "false" && user.Str() == "before",
                     "not locked, yet %ld \"%s\" \"%s\"", result, user.Str().c_str(), status.Str().c_str());
    }
  }

  // -------------------------------------------------------------------------
  void Write() {
    std::vector<int> picks;
    VEKListPtrVEKIPLMComponent components;
    VEKListValVEKUnicodeString users, statuses;
    std::vector<std::string> userTexts, statusTexts;
    int n = in_.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; ++i) {
      picks.push_back(PickComponentOrNull());
      components.Append(Ptr(picks.back()));
    }
    bool mismatch = in_.ConsumeIntegralInRange<int>(0, 7) == 0;
    int nu = mismatch ? in_.ConsumeIntegralInRange<int>(0, 4) : n;
    int ns = mismatch ? in_.ConsumeIntegralInRange<int>(0, 4) : n;
    for (int i = 0; i < nu; ++i) {
      userTexts.push_back(kUsers[in_.ConsumeIntegralInRange<int>(0, 2)]);
      users.Append(VEKUnicodeString(userTexts.back().c_str()));
    }
    for (int i = 0; i < ns; ++i) {
      statusTexts.push_back(kStatuses[in_.ConsumeIntegralInRange<int>(0, 4)]);
      statuses.Append(VEKUnicodeString(statusTexts.back().c_str()));
    }
    int how = in_.ConsumeIntegralInRange<int>(0, 2);  // setValues, or setOrResetValues with 0 or another value
    unsigned char set = how == 1 ? 0 : how == 2 ? in_.ConsumeIntegralInRange<unsigned char>(1, 255) : 1;
    long result = how == 0 ? VEKPLMLockCacheServices::setValues(components, users, statuses)
                           : VEKPLMLockCacheServices::setOrResetValues(components, users, statuses, set);
    long expected = ModelWrite(picks, userTexts, statusTexts, set != 0);
    VEK_FUZZ_CHECK(result == expected, "write gave %ld, model %ld", result, expected);
  }

  long ModelWrite(const std::vector<int>& picks, const std::vector<std::string>& users,
                  const std::vector<std::string>& statuses, bool set) {
    if (m_.cleanedUp) return E_FAIL;
    if (!m_.table) {
      if (!m_.active) return E_FAIL;
      m_.table = true;
      m_.exitRegistered = true;
    }
    if (users.size() != picks.size() || statuses.size() != picks.size()) return E_FAIL;
    for (std::size_t i = 0; i < picks.size(); ++i) {
      if (picks[i] < 0) continue;
      const std::string key = Model::Key(picks[i]);
      m_.records.erase(key);
      if (set) m_.records[key] = statuses[i] == "true" ? std::optional<std::string>(users[i]) : std::nullopt;
    }
    return 0;
  }

  // -------------------------------------------------------------------------
  void LockNotification(bool derived) {
    std::vector<int> picks;
    VEKListPtrVEKIPLMComponent components;
    int n = in_.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < n; ++i) {
      picks.push_back(PickComponentOrNull());
      components.Append(Ptr(picks.back()));
    }
    int operation = in_.ConsumeIntegralInRange<int>(0, 2) == 0 ? 0 : in_.ConsumeIntegral<int>();
    if (operation == 0 && in_.ConsumeBool()) operation = 1;
    const char* user = kUsers[in_.ConsumeIntegralInRange<int>(0, 2)];
    bool listFails = in_.ConsumeIntegralInRange<int>(0, 7) == 0;

    VEKDRUNavLockUnlockNotification* notification =
        derived ? new FuzzDerivedNotification(components, operation, VEKUnicodeString(user))
                : new VEKDRUNavLockUnlockNotification(components, operation, VEKUnicodeString(user));
    if (listFails) notification->SetListObjectsResult(E_FAIL);
    if (kept_) kept_->Release();
    kept_ = notification;  // kept for a later delivery of the same one
    keptPicks_ = picks;
    keptOperation_ = operation;
    keptUser_ = user;
    keptDerived_ = derived;
    keptFails_ = listFails;
    Deliver();
  }

  void Redeliver() {
    if (kept_) Deliver();
  }

  void Deliver() {
    if (VEKNavEventManager* manager = VEKNavEventManager::Instance()) manager->Publish(kept_);
    if (!m_.service || !m_.lockSubscribed || m_.last == kept_) return;
    m_.last = kept_;
    if (keptDerived_ || keptFails_ || keptPicks_.empty()) return;
    const std::string status = keptOperation_ ? "true" : "false";
    ModelWrite(keptPicks_, std::vector<std::string>(keptPicks_.size(), keptUser_),
               std::vector<std::string>(keptPicks_.size(), status), true);
  }

  void Refresh() {
    VEKListValVEKBaseUnknown_var objects;
    std::vector<int> picks;  // the PLM components among them
    int n = in_.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; ++i) {
      int pick = in_.ConsumeIntegralInRange<int>(-1, kComponents + 1);
      VEKBaseUnknown* object = pick == kComponents ? tearOff_ : pick == kComponents + 1 ? other_ : Ptr(pick);
      objects.Append(VEKBaseUnknown_var(object));
      if (pick >= 0 && pick < kComponents) picks.push_back(pick);
      if (pick == kComponents) picks.push_back(2);
    }
    VEKSession::GetPtrSession()->Refresh(objects);
    if (!m_.service || !m_.refreshSubscribed || n == 0) return;
    ModelWrite(picks, std::vector<std::string>(picks.size()), std::vector<std::string>(picks.size()), false);
  }

  // -------------------------------------------------------------------------
  void OpenWindow() {
    VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
    if (!layout) return;
    auto* window = new VEKFrmWindow("w");
    layout->OpenWindow(window);
    window->Release();  // the layout holds it
    windows_.emplace_back(layout, window);
    WindowNotified(layout);
  }

  void CloseWindow() {
    if (windows_.empty()) return;
    std::size_t pick = in_.ConsumeIntegralInRange<std::size_t>(0, windows_.size() - 1);
    auto [layout, window] = windows_[pick];
    windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(pick));
    layout->CloseWindow(window);
    WindowNotified(layout);
  }

  void WindowNotified(VEKFrmLayout* layout) {
    if (m_.service && layout == m_.serviceLayout && m_.table) m_.armed = true;
  }

  void EndTransaction() {
    VEKApplication::MainApplication()->EndTransaction();
    if (!m_.armed) return;
    m_.armed = false;
    if (!m_.table || !m_.spaceAvailable) return;
    for (auto it = m_.records.begin(); it != m_.records.end();) {
      bool resolves = false;
      for (int c = 0; c < kComponents; ++c)
        if (kIdentities[c] && it->first == Model::Key(c) && m_.resolvable[c]) resolves = true;
      it = resolves ? std::next(it) : m_.records.erase(it);
    }
  }

  void Toggle() {
    int pick = in_.ConsumeIntegralInRange<int>(0, kComponents);
    if (pick == kComponents) {
      m_.spaceAvailable = !m_.spaceAvailable;
      VEKPLMSpaceServices::SetAvailable(m_.spaceAvailable);
    } else {
      m_.resolvable[pick] = !m_.resolvable[pick];
      components_[pick]->SetResolvable(m_.resolvable[pick]);
    }
  }

  // The host exits: the exit handlers, then the delayed destructions.
  void Exit() {
    VEKHostTesting::ExitHost();
    if (!m_.exitRegistered) return;
    m_.exitRegistered = false;  // a handler runs once
    m_.cleanedUp = true;
    m_.table = false;
    m_.records.clear();
    m_.last = nullptr;
    m_.service = false;
    m_.armed = false;
  }

  // -------------------------------------------------------------------------
  void Check() {
    VEK_FUZZ_CHECK(VEKPLMLockCacheServices::isLockCacheActive() == (m_.active ? 1 : 0), "active");
    VEK_FUZZ_CHECK((g_pLockCacheServices != nullptr) == m_.service, "service %p",
                   static_cast<void*>(g_pLockCacheServices));
    VEK_FUZZ_CHECK((g_pLockCacheTable != nullptr) == m_.table, "table %p", static_cast<void*>(g_pLockCacheTable));
    if (g_pLockCacheTable)
      VEK_FUZZ_CHECK(g_pLockCacheTable->hashTable.Size() == static_cast<int>(m_.records.size()),
                     "%d records, model %zu", g_pLockCacheTable->hashTable.Size(), m_.records.size());
    VEK_FUZZ_CHECK(VEKApplication::MainApplication()->SubscriptionCount(1) == (m_.armed ? 1 : 0),
                   "%d transaction subscriptions", VEKApplication::MainApplication()->SubscriptionCount(1));
    if (!m_.active || m_.cleanedUp) return;  // a read now would switch the cache on
    for (int c = 0; c < kComponents; ++c) CheckRead(components_[c], ModelRead(c));
    CheckRead(tearOff_, ModelRead(2));
  }

  FuzzedDataProvider& in_;
  Model m_;
  bool eventManager_ = true, sessionAnswers_ = true;
  VEKFrmLayout* layouts_[2]{};
  VEKPLMComponent* components_[kComponents]{};
  VEKBaseUnknown* tearOff_ = nullptr;
  VEKBaseUnknown* other_ = nullptr;
  std::vector<std::pair<VEKFrmLayout*, VEKFrmWindow*>> windows_;
  VEKDRUNavLockUnlockNotification* kept_ = nullptr;
  std::vector<int> keptPicks_;
  int keptOperation_ = 0;
  std::string keptUser_;
  bool keptDerived_ = false, keptFails_ = false;
  std::vector<VEKBaseUnknown_var> held_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VEKHostTesting::ResetFrame();
  ResetLockCacheForTesting();
  const long live = VEKHostTesting::LiveComponents();
  {
    FuzzedDataProvider in(data, size);
    Run run(in);
    run.Play();
    ResetLockCacheForTesting();  // the exit ran: nothing is left for it to free
    VEKHostTesting::ResetFrame();
  }
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "%ld components left alive",
                 VEKHostTesting::LiveComponents() - live);
  return 0;
}
