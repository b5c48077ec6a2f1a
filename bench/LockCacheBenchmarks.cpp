// The lock-status cache: getCacheValue hits and misses with N records, keyed
// by PLM identity and by implementation object; setValues of N components;
// the purge of N records of which half no longer resolve. Beside each, a
// hand-written cache: a std::unordered_map keyed the same way, holding the
// same references, answering the same strings.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchHost.h"
#include "BenchRegistry.h"
#include "VEKHostTesting.h"
#include "VEKPLMLockCacheServices.h"

namespace {

const char* const kUser = "engineering.user.0042";  // longer than a short-string buffer

// The hand-written cache: by identificator (its Hash and IsSame) or by
// implementation object.
struct IdHash {
  std::size_t operator()(VEKIAdpPLMIdentificator* id) const { return id->Hash(); }
};
// Equality by identity, not by pointer: two identificator objects that IsSame calls equal find the
// same record. It has to agree with IdHash, so equal identificators must hash alike.
struct IdSame {
  bool operator()(VEKIAdpPLMIdentificator* a, VEKIAdpPLMIdentificator* b) const {
    // Starts at 0, so a call that leaves it unwritten counts as not equal.
    unsigned char same = 0;
    a->IsSame(b, same);
    return same != 0;
  }
};
struct HandRecord {
  VEKBaseUnknown_var component;
  // Keeps the identificator alive whose plain pointer is the key in byId; empty for records in
  // byImpl.
  VEKBaseUnknown_var identificator;
  bool locked = false;
  // Written only when the record is locked. After an unlock the former name stays here, but Get
  // does not hand it out.
  std::string user;
};

// Two maps, of which an object uses one: byId if it gives an identificator, byImpl otherwise. Set
// and Get make the same choice, so a record is looked for where it was put.
struct HandCache {
  std::unordered_map<VEKIAdpPLMIdentificator*, HandRecord, IdHash, IdSame> byId;
  std::unordered_map<const void*, HandRecord> byImpl;

  static VEKIAdpPLMIdentificator* IdOf(VEKBaseUnknown* object) {
    VEKIAdpPLMIdentificator* id = nullptr;
    // The casts go through VEKPLMComponent, so the object passed in must really be one.
    static_cast<VEKIPLMComponent*>(static_cast<VEKPLMComponent*>(object))->GetIdentificator(id);
    return id;  // with a reference, or null
  }
  void Set(VEKBaseUnknown* object, const VEKUnicodeString& user, const VEKUnicodeString& status) {
    VEKIAdpPLMIdentificator* id = IdOf(object);
    HandRecord& record = id ? byId[id] : byImpl[object->GetImpl(0)];
    // The map keeps the key pointer of the first Set for an identity. A later Set may bring a
    // different but equal identificator; taking that one here would drop the reference that keeps
    // the key valid.
    if (!record.identificator && id) record.identificator = id;
    // Released only after the record has taken its own reference, as the pointer may by now be the
    // map's key.
    if (id) id->Release();
    record.component = object->GetImpl(0);
    // Any status other than the exact text "true" is recorded as not locked.
    record.locked = status.Str() == "true";
    if (record.locked) record.user = user.Str();
  }
  // Returns 0 for a recorded object and E_FAIL otherwise. On failure both strings keep their
  // former contents; for a record that is not locked, status becomes "false" and user is left as
  // it was.
  long Get(VEKBaseUnknown* object, VEKUnicodeString& user, VEKUnicodeString& status) {
    VEKIAdpPLMIdentificator* id = IdOf(object);
    const HandRecord* record = nullptr;
    if (id) {
      auto at = byId.find(id);
      if (at != byId.end()) record = &at->second;
      id->Release();
    } else {
      auto at = byImpl.find(object->GetImpl(0));
      if (at != byImpl.end()) record = &at->second;
    }
    if (!record) return E_FAIL;
    status = record->locked ? "true" : "false";
    if (record->locked) user = record->user.c_str();
    return 0;
  }
};

// A host session whose lock cache holds n records, with the lists that wrote them. Position i of
// components, users and statuses belongs to one record. The hand-written cache is filled from the
// same lists, so both sides answer from equal contents.
struct CacheScene {
  int n;
  bool byIdentity;
  VEKBaseUnknown_var layout;
  std::vector<VEKBaseUnknown_var> held;    // recorded
  std::vector<VEKBaseUnknown_var> others;  // never recorded
  VEKListPtrVEKIPLMComponent components;
  VEKListValVEKUnicodeString users, statuses;
  std::vector<int> order;
  double bytesPerRecord = 0;
  std::unique_ptr<HandCache> hand;  // made when a baseline first asks

  HandCache& Hand();

  CacheScene(int count, bool identity);
  ~CacheScene() {
    // The hand-written cache and the host's state go first, the components they were given
    // afterwards.
    hand.reset();
    BenchHost::ResetAll();
    held.clear();
    others.clear();
  }
  static VEKIPLMComponent* AsComponent(const VEKBaseUnknown_var& object) {
    return static_cast<VEKIPLMComponent*>(static_cast<VEKPLMComponent*>(object.GetPointer()));
  }
};

CacheScene::CacheScene(int count, bool identity) : n(count), byIdentity(identity) {
  BenchHost::ResetAll();
  VEKHostTesting::OpenSession();
  auto* current = new VEKFrmLayout;
  layout = VEKBaseUnknown_var::Adopt(current);
  VEKHostTesting::SetCurrentLayout(current);
  VEKUnicodeString user, status;
  VEKPLMLockCacheServices::getCacheValue(nullptr, user, status);  // switches the cache on
  held = BenchHost::MakeComponents(n, identity, "held-");
  // The number of objects asked for in vain is 4096 whatever n is, and their own prefix keeps
  // their identities apart from the recorded ones.
  others = BenchHost::MakeComponents(4096, identity, "other-");
  for (int i = 0; i < n; ++i) {
    components.Append(AsComponent(held[static_cast<std::size_t>(i)]));
    users.Append(VEKUnicodeString(kUser));
    statuses.Append(VEKUnicodeString(i % 2 ? "false" : "true"));  // half locked
  }
  VEKListPtrVEKIPLMComponent none;
  VEKListValVEKUnicodeString empty;
  VEKPLMLockCacheServices::setValues(none, empty, empty);  // makes the table
  // Begins after the table exists, so bytesPerRecord is what the n records add, without the fixed
  // cost of an empty cache.
  AllocationCounter::Window heap;
  VEKPLMLockCacheServices::setValues(components, users, statuses);
  bytesPerRecord = static_cast<double>(heap.Bytes()) / n;
  order = BenchHost::Shuffled(n);
}

CacheScene& SceneFor(int n, bool identity) {
  static std::unique_ptr<CacheScene> scene;
  if (!scene || scene->n != n || scene->byIdentity != identity) {
    // Destroyed before its successor is built, since the destructor resets the host that the new
    // scene needs.
    scene.reset();
    scene = std::make_unique<CacheScene>(n, identity);
  }
  return *scene;
}

HandCache& CacheScene::Hand() {
  if (!hand) {
    hand = std::make_unique<HandCache>();
    // Writes the records in list order, as setValues was given them.
    for (int i = 1; i <= components.Size(); ++i) hand->Set(components[i], users[i], statuses[i]);
  }
  return *hand;
}

// One lookup an iteration. Hits go through the recorded objects in the shuffled order, misses
// through the unrecorded ones in sequence, and both start again at the end of their list.
void Read(benchmark::State& state, int n, bool identity, bool hit, bool baseline) {
  CacheScene& s = SceneFor(n, identity);
  // Fetched before heap is made: the first call fills the hand-written cache, and those
  // allocations are not part of a lookup.
  HandCache* hand = baseline ? &s.Hand() : nullptr;
  const std::vector<VEKBaseUnknown_var>& asked = hit ? s.held : s.others;
  const std::size_t count = hit ? s.order.size() : asked.size();
  VEKUnicodeString user("nobody at all, for now"), status("unknown");
  std::size_t k = 0;
  long found = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    VEKBaseUnknown* object = asked[hit ? static_cast<std::size_t>(s.order[k]) : k].GetPointer();
    if (++k == count) k = 0;
    long result =
        baseline ? hand->Get(object, user, status) : VEKPLMLockCacheServices::getCacheValue(object, user, status);
    found += result == 0;
  }
  benchmark::DoNotOptimize(found);
  AllocationCounter::Report(state, heap);
  state.counters["per"] = 1;
  if (!baseline) state.counters["bytes_per_obj"] = s.bytesPerRecord;
  // Every hit must have returned 0 and no miss may have, so 500 iterations need found to be 500 or
  // 0; otherwise the case is reported as an error instead of a time.
  if (found != (hit ? static_cast<long>(state.iterations()) : 0)) state.SkipWithError("wrong answers");
}

// Both caches already hold these n records when the loop starts, so each pass overwrites existing
// records with equal values; inserting new ones is not measured here.
void Write(benchmark::State& state, int n, bool baseline) {
  CacheScene& s = SceneFor(n, true);
  HandCache* hand = baseline ? &s.Hand() : nullptr;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    if (baseline) {
      for (int i = 1; i <= s.components.Size(); ++i) hand->Set(s.components[i], s.users[i], s.statuses[i]);
    } else {
      VEKPLMLockCacheServices::setValues(s.components, s.users, s.statuses);
    }
  }
  AllocationCounter::Report(state, heap);
  state.counters["per"] = n;
  if (!baseline) state.counters["bytes_per_obj"] = s.bytesPerRecord;
}

// Half the records' components no longer resolve; each purge removes them
// and the (untimed) refill records them again.
void Purge(benchmark::State& state, int n, bool baseline) {
  CacheScene& s = SceneFor(n, true);
  VEKListPtrVEKIPLMComponent gone;
  VEKListValVEKUnicodeString users, statuses;
  // Positions 1, 3, 5 and so on are the scene's indices 0, 2, 4, which are the locked records; n =
  // 1000 gives 500 of them.
  for (int i = 1; i <= n; i += 2) {
    gone.Append(s.components[i]);
    users.Append(s.users[i]);
    statuses.Append(s.statuses[i]);
    VEKHostTesting::SetResolvable(static_cast<VEKPLMComponent*>(s.components[i]), false);
  }
  HandCache* hand = baseline ? &s.Hand() : nullptr;
  auto* layout = static_cast<VEKFrmLayout*>(s.layout.GetPointer());
  VEKBaseUnknown_var window = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("opened"));
  // Alternates between opening and closing the same window, so every pass has an event to arm the
  // purge and no windows pile up in the layout.
  bool open = false;
  long allocations = 0;
  AllocationCounter::Window heap;
  for (auto _ : state) {
    BenchRegistry::PauseTiming(state);
    if (baseline) {
      // In the first pass the records are still there and are overwritten; in later ones they were
      // erased and are inserted again.
      for (int i = 1; i <= gone.Size(); ++i) hand->Set(gone[i], users[i], statuses[i]);
    } else {
      VEKPLMLockCacheServices::setValues(gone, users, statuses);
      // A window opened or closed arms the purge at the transaction's end.
      if (open)
        VEKHostTesting::CloseWindow(layout, static_cast<VEKFrmWindow*>(window.GetPointer()));
      else
        VEKHostTesting::OpenWindow(layout, static_cast<VEKFrmWindow*>(window.GetPointer()));
      open = !open;
    }
    // Restarted after the refill, so that only allocations of the purge are added up.
    heap.Restart();
    BenchRegistry::ResumeTiming(state);
    if (baseline) {
      VEKIPLMSpace* space = nullptr;
      VEKPLMSpaceServices::GetResolutionSpace(space, 0, VEKPLMSpaceServices::Vek3DSpace);
      for (auto at = hand->byId.begin(); at != hand->byId.end();) {
        void* found = nullptr;
        // A component that resolves comes back with a reference, which is released at once; null
        // marks the record for removal.
        space->Resolve(at->first, CLSID_VEKBaseUnknown, &found);
        if (found) {
          static_cast<VEKBaseUnknown*>(found)->Release();
          ++at;
        } else {
          // erase returns the next position, so the iterator advances either way. The record's
          // references to component and identificator end with it.
          at = hand->byId.erase(at);
        }
      }
      space->Release();
    } else {
      VEKHostTesting::EndTransaction(VEKApplication::MainApplication());
    }
    allocations += heap.Allocations();
  }
  // The scene outlives this run and serves others, so all that was changed is put back. After an
  // odd number of module passes the window is still open.
  if (open) VEKHostTesting::CloseWindow(layout, static_cast<VEKFrmWindow*>(window.GetPointer()));
  VEKHostTesting::RemoveAllSubscriptions(VEKApplication::MainApplication());
  for (int i = 1; i <= gone.Size(); ++i) VEKHostTesting::SetResolvable(static_cast<VEKPLMComponent*>(gone[i]), true);
  // The last pass left the purged half out of the cache in use; the next user of this scene
  // expects all n records.
  if (baseline)
    for (int i = 1; i <= gone.Size(); ++i) hand->Set(gone[i], users[i], statuses[i]);
  else
    VEKPLMLockCacheServices::setValues(gone, users, statuses);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["per"] = n;
}

}  // namespace

void BenchRegistry::RegisterLockCache() {
  for (bool identity : {true, false})
    for (int n : {1000, 100000, 1000000})
      for (bool hit : {true, false}) {
        // Gives names such as get_cache_value_hit/by_identity/N=1000. Hit and miss form the
        // innermost loop, so both run on one scene before the size or the key changes.
        const std::string name = std::string("get_cache_value_") + (hit ? "hit" : "miss") + "/" +
                                 (identity ? "by_identity" : "by_object") + "/N=" + std::to_string(n);
        Pair(
            name, [=](benchmark::State& st) { Read(st, n, identity, hit, false); },
            [=](benchmark::State& st) { Read(st, n, identity, hit, true); }, 0.2);
      }
  for (int n : {1000, 100000, 1000000}) {
    const std::string size = "/N=" + std::to_string(n);
    // Writing and purging the same size share the scene keyed by identity, which works because the
    // purge restores it.
    Pair(
        "set_values" + size, [n](benchmark::State& st) { Write(st, n, false); },
        [n](benchmark::State& st) { Write(st, n, true); }, 0.3, BenchRegistry::Shape::PerBatch);
    Pair(
        "purge_half" + size, [n](benchmark::State& st) { Purge(st, n, false); },
        [n](benchmark::State& st) { Purge(st, n, true); }, 0.3, BenchRegistry::Shape::PerBatch);
  }
}
