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
#include "LockCacheModel.h"
#include "LockCacheState.h"
#include "LockCacheTable.h"
#include "LockCacheTesting.h"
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
// Bounds the work for one input, since each step is followed by a Check that may read back every
// component.
constexpr int kMaxSteps = 48;
// PLM identities: two components share one, one has none.
const char* const kIdentities[kComponents] = {"A", "A", "B", nullptr, "C"};
const char* const kUsers[] = {"alice", "bob", ""};
// Near misses of "true" in case and trailing space: module and model must agree on the exact text,
// not on a loose reading of it.
const char* const kStatuses[] = {"true", "false", "", "TRUE", "true "};

// The model's identities: components 0..4 (kNull: a null pointer), layouts 0..1.
vek_model::CacheComponent Key(int c) {
  if (c < 0) return {vek_model::kNull, ""};
  // The prefix keeps the two kinds of key apart. Components 0 and 1 both become "plm:A", so the
  // model sees them as one, while component 3, without an identity, becomes "component:3".
  return {c, kIdentities[c] ? std::string("plm:") + kIdentities[c] : "component:" + std::to_string(c)};
}

// Each operation draws its choices from the input, calls the module, then tells the model the same
// thing. Both sides must hear of every operation in the same order, or later comparisons fail for
// no real difference.
class Run {
public:
  explicit Run(FuzzedDataProvider& in) : in_(in) {}

  void Play() {
    // False only when both draws are false, so most inputs run with an event manager and a
    // minority without one.
    eventManager_ = in_.ConsumeBool() || in_.ConsumeBool();
    VEKNavEventManager::SetPresent(eventManager_);
    sessionAnswers_ = in_.ConsumeIntegralInRange<int>(0, 3) != 0;
    VEKHostTesting::SetAnswersRefreshEvents(VEKHostTesting::OpenSession(), sessionAnswers_);
    for (auto*& layout : layouts_) layout = Hold(new VEKFrmLayout);
    VEKHostTesting::SetCurrentLayout(layouts_[0]);
    for (int c = 0; c < kComponents; ++c) {
      VEKPLMIdentificator* identity = kIdentities[c] ? new VEKPLMIdentificator(kIdentities[c]) : nullptr;
      components_[c] = Hold(new VEKPLMComponent("c", identity, true));
      if (identity) identity->Release();
    }
    void* tearOff = nullptr;  // another interface pointer of the third component
    components_[2]->QueryInterface(IID_VEKIRedrawEvent, &tearOff);
    tearOff_ = Hold(static_cast<VEKBaseUnknown*>(tearOff));
    other_ = Hold(new VEKNavigContainer("not a PLM component"));

    // Once the input is used up, the provider answers with the lowest value of each range. Further
    // steps would all be reads of a null pointer, so the loop stops there.
    for (int step = 0; step < kMaxSteps && in_.remaining_bytes() > 0; ++step) {
      Step();
      Check();
    }
    // Runs even if a step has already played the host exit, so the closing Check and the leak
    // count in the entry point always see the state after an exit.
    Exit();
    Check();
    if (kept_) kept_->Release();
    kept_ = nullptr;
  }

private:
  // Takes over the reference the caller already owns, from new or from QueryInterface, without
  // adding one. The raw pointers kept in the other fields stay valid because held_ keeps these
  // references until the Run is destroyed.
  template <class T>
  T* Hold(T* object) {
    held_.push_back(VEKBaseUnknown_var::Adopt(object));
    return object;
  }
  int PickComponentOrNull() { return in_.ConsumeIntegralInRange<int>(-1, kComponents - 1); }
  VEKPLMComponent* Ptr(int c) const { return c < 0 ? nullptr : components_[c]; }

  void Step() {
    // The default case stands for 11 alone. An exit is thus an ordinary step, and reads, writes
    // and notifications may follow it.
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
        // The model isn't told here: CheckRead looks up the current layout and passes it along
        // with each read.
        VEKHostTesting::SetCurrentLayout(layouts_[in_.ConsumeIntegralInRange<int>(0, 1)]);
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
    // The tear-off must answer exactly as component 2, whose interface pointer it is.
    CheckRead(object, pick == kComponents ? 2 : pick);
  }

  int LayoutId(const VEKFrmLayout* layout) const {
    for (int i = 0; i < 2; ++i)
      if (layouts_[i] == layout) return i;
    return vek_model::kNull;
  }

  void CheckRead(VEKBaseUnknown* object, int c) {
    // "before" marks an output the call left alone, which becomes nullopt below, so an untouched
    // output differs from one set to an empty text. This works only while neither kUsers nor
    // kStatuses contains that word.
    VEKUnicodeString user("before"), status("before");
    long result = VEKPLMLockCacheServices::getCacheValue(object, user, status);
    vek_model::CacheReading got{result, std::nullopt, std::nullopt};
    if (status.Str() != "before") got.lockStatus = status.Str();
    if (user.Str() != "before") got.lockUser = user.Str();
    // A read can change the cache's state, so the model must be asked exactly once for each call
    // to getCacheValue.
    vek_model::CacheReading expected =
        m_.Read(Key(c), false, LayoutId(VEKFrmLayout::GetCurrentLayout()), eventManager_, sessionAnswers_);
    VEK_FUZZ_CHECK(got == expected, "component %d: %ld \"%s\" \"%s\", model %ld \"%s\" \"%s\"", c, got.result,
                   got.lockStatus.value_or("-").c_str(), got.lockUser.value_or("-").c_str(), expected.result,
                   expected.lockStatus.value_or("-").c_str(), expected.lockUser.value_or("-").c_str());
  }

  // -------------------------------------------------------------------------
  void Write() {
    std::vector<int> picks;
    VEKListPtrVEKIPLMComponent components;
    VEKListValVEKUnicodeString users, statuses;
    std::vector<std::string> userTexts, statusTexts;
    int n = in_.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; ++i) {
      // Nulls and repeated components are allowed, and two picks such as 0 and 1 may also share
      // one key.
      picks.push_back(PickComponentOrNull());
      components.Append(Ptr(picks.back()));
    }
    // About one write in eight draws the lengths of the user and status lists on their own, for
    // example 3 components with 1 user and 4 statuses. They can still come out equal by chance, so
    // the model judges the lengths itself.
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
    // For setValues the flag is 1, because the model expects that call to act as a set. With how
    // at 2 and a draw of 7, the module gets 7 and the model gets true: any nonzero value has to
    // count as a set.
    unsigned char set = how == 1 ? 0 : how == 2 ? in_.ConsumeIntegralInRange<unsigned char>(1, 255) : 1;
    long result = how == 0 ? VEKPLMLockCacheServices::setValues(components, users, statuses)
                           : VEKPLMLockCacheServices::setOrResetValues(components, users, statuses, set);
    std::vector<vek_model::CacheComponent> keys;
    for (int c : picks) keys.push_back(Key(c));
    long expected = m_.Write(keys, userTexts, statusTexts, set != 0);
    VEK_FUZZ_CHECK(result == expected, "write gave %ld, model %ld", result, expected);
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
    // Zero is drawn on purpose about a third of the time and half of those become 1, so the two
    // plain values turn up often among arbitrary integers. The model is told only whether the
    // value is nonzero.
    if (operation == 0 && in_.ConsumeBool()) operation = 1;
    const char* user = kUsers[in_.ConsumeIntegralInRange<int>(0, 2)];
    bool listFails = in_.ConsumeIntegralInRange<int>(0, 7) == 0;

    VEKDRUNavLockUnlockNotification* notification =
        derived ? new FuzzDerivedNotification(components, operation, VEKUnicodeString(user))
                : new VEKDRUNavLockUnlockNotification(components, operation, VEKUnicodeString(user));
    if (listFails) VEKHostTesting::SetListObjectsResult(notification, E_FAIL);
    // One notification is kept at a time. Its creation reference belongs to kept_, so the previous
    // one is given up before the pointer is replaced.
    if (kept_) kept_->Release();
    kept_ = notification;  // kept for a later delivery of the same one
    // A new number for each notification, unchanged by Redeliver. It lets the model tell a
    // repeated delivery from a new notification with the same contents.
    ++keptId_;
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
    // Without an event manager nothing is published, yet the model still records the delivery. It
    // learns of the manager's absence through the arguments of Read.
    if (VEKNavEventManager* manager = VEKNavEventManager::Instance()) manager->Publish(kept_);
    std::vector<vek_model::CacheComponent> keys;
    for (int c : keptPicks_) keys.push_back(Key(c));
    // The last argument says whether the notification should be handled: a derived class or a
    // failing object list makes it false, whatever the components and the user are.
    m_.LockUnlock(keptId_, keys, keptOperation_ != 0, keptUser_, !keptDerived_ && !keptFails_);
  }

  void Refresh() {
    VEKListValVEKBaseUnknown_var objects;
    std::vector<int> picks;  // the PLM components among them
    int n = in_.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; ++i) {
      // Minus one is null, 0 to 4 are the components, 5 is the tear-off and 6 the container that
      // is no PLM component.
      int pick = in_.ConsumeIntegralInRange<int>(-1, kComponents + 1);
      VEKBaseUnknown* object = pick == kComponents ? tearOff_ : pick == kComponents + 1 ? other_ : Ptr(pick);
      objects.Append(VEKBaseUnknown_var(object));
      if (pick >= 0 && pick < kComponents) picks.push_back(pick);
      if (pick == kComponents) picks.push_back(2);
    }
    VEKHostTesting::Refresh(VEKSession::GetPtrSession(), objects);
    std::vector<vek_model::CacheComponent> keys;
    for (int c : picks) keys.push_back(Key(c));
    // The second argument counts every listed object, even those left out of the keys. Picks of
    // -1, 5 and 6 give the single key of component 2 and true; picks of -1 and 6 give no keys and
    // still true.
    m_.Refresh(keys, n > 0);
  }

  // -------------------------------------------------------------------------
  void OpenWindow() {
    VEKFrmLayout* layout = VEKFrmLayout::GetCurrentLayout();
    if (!layout) return;
    auto* window = new VEKFrmWindow("w");
    VEKHostTesting::OpenWindow(layout, window);
    window->Release();  // the layout holds it
    // These are plain pointers without a reference, so an entry must leave the list when its
    // window is closed.
    windows_.emplace_back(layout, window);
    WindowNotified(layout);
  }

  void CloseWindow() {
    // Also protects the range below, where size() - 1 would wrap around on an empty list.
    if (windows_.empty()) return;
    std::size_t pick = in_.ConsumeIntegralInRange<std::size_t>(0, windows_.size() - 1);
    // The pair is copied, not bound by reference, because the erase on the next line destroys or
    // overwrites the element.
    auto [layout, window] = windows_[pick];
    windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(pick));
    VEKHostTesting::CloseWindow(layout, window);
    WindowNotified(layout);
  }

  void WindowNotified(VEKFrmLayout* layout) { m_.WindowNotified(LayoutId(layout)); }

  void EndTransaction() {
    VEKHostTesting::EndTransaction(VEKApplication::MainApplication());
    m_.EndTransaction(
        [&](const std::string& key) {
          // A key is resolvable if at least one component carrying it is: "plm:A" fails only when
          // 0 and 1 are both switched off. A "component:3" key never resolves here, so toggling
          // component 3 changes nothing for the model.
          for (int c = 0; c < kComponents; ++c)
            if (kIdentities[c] && key == Key(c).key && resolvable_[c]) return true;
          return false;
        },
        spaceAvailable_);
  }

  void Toggle() {
    int pick = in_.ConsumeIntegralInRange<int>(0, kComponents);
    if (pick == kComponents) {
      // The model isn't called here; it gets this flag, and the resolvable ones through the
      // callback, at the next EndTransaction.
      spaceAvailable_ = !spaceAvailable_;
      VEKHostTesting::SetResolutionSpaceAvailable(spaceAvailable_);
    } else {
      resolvable_[pick] = !resolvable_[pick];
      VEKHostTesting::SetResolvable(components_[pick], resolvable_[pick]);
    }
  }

  // The host exits: the exit handlers, then the delayed destructions.
  void Exit() {
    VEKHostTesting::ExitHost();
    m_.Exit();
  }

  // -------------------------------------------------------------------------
  void Check() {
    VEK_FUZZ_CHECK((VEKPLMLockCacheServices::isLockCacheActive() != 0) == m_.Active(), "active");
    VEK_FUZZ_CHECK((g_pLockCacheServices != nullptr) == m_.Service(), "service %p",
                   static_cast<void*>(g_pLockCacheServices));
    VEK_FUZZ_CHECK((g_pLockCacheTable != nullptr) == m_.Table(), "table %p", static_cast<void*>(g_pLockCacheTable));
    if (g_pLockCacheTable)
      VEK_FUZZ_CHECK(g_pLockCacheTable->hashTable.Size() == static_cast<int>(m_.RecordCount()), "%d records, model %zu",
                     g_pLockCacheTable->hashTable.Size(), m_.RecordCount());
    VEK_FUZZ_CHECK(
        VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1) == m_.TransactionSubscriptions(),
        "%d transaction subscriptions", VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1));
    if (!m_.Active() || !m_.Service()) return;  // a read now would switch the cache on
    // Reading everything back after each step shows a wrong or stale record at the step that
    // caused it, including one reached through another component with the same key.
    for (int c = 0; c < kComponents; ++c) CheckRead(components_[c], c);
    CheckRead(tearOff_, 2);
  }

  FuzzedDataProvider& in_;
  vek_model::LockCacheModel m_;
  // Mirrors the host's settings. The starting values must match those of a freshly reset host,
  // since only changes made by Toggle are passed on.
  bool resolvable_[kComponents] = {true, true, true, true, true};
  bool spaceAvailable_ = true;
  int keptId_ = 0;
  bool eventManager_ = true, sessionAnswers_ = true;
  VEKFrmLayout* layouts_[2]{};
  VEKPLMComponent* components_[kComponents]{};
  VEKBaseUnknown* tearOff_ = nullptr;
  VEKBaseUnknown* other_ = nullptr;
  std::vector<std::pair<VEKFrmLayout*, VEKFrmWindow*>> windows_;
  // Owns one reference, released when the next notification replaces it or at the end of Play.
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
  // Counted after both resets, so nothing left by an earlier input enters the baseline.
  const long live = VEKHostTesting::LiveComponents();
  {
    FuzzedDataProvider in(data, size);
    // The inner block matters: the Run's destructor releases the layouts, components and
    // containers in held_ at its end, before the live count is compared.
    Run run(in);
    run.Play();
    ResetLockCacheForTesting();  // the exit ran: nothing is left for it to free
    VEKHostTesting::ResetFrame();
  }
  VEK_FUZZ_CHECK(VEKHostTesting::LiveComponents() == live, "%ld components left alive",
                 VEKHostTesting::LiveComponents() - live);
  VEK_FUZZ_CHECK_NO_HOST_FAULT();
  return 0;
}
