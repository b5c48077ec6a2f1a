// What the host does no more than its contract promises, and the host faults
// it reports when a caller does what the contract does not allow.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HostFaultCheck.h"
#include "HostTestFixture.h"
#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKCompassServices.h"
#include "VEKHostTesting.h"
#include "VEKNavigationTree.h"
#include "VEKPLMServices.h"

namespace {

using Strictness = HostTest;
using Faults = std::vector<std::string>;

// The tail that TakeHostFaults entries for a badly started query share. The name of the call goes
// in front, so a row with call "QueryInterface" expects "QueryInterface: the out pointer is not
// null when the query arrives".
const std::string kNotNull = ": the out pointer is not null when the query arrives";

// A query that fails, made with an out pointer already set to a stand-in
// value: the result is negative, the pointer is as it was, and the one fault
// names the query.
struct FailingQuery {
  const char* name;
  const char* call;
  // The out pointer comes by reference, so a row whose call wants a typed pointer can cast the
  // value in, make the call and write the result back, and the test loop sees whatever the call
  // left there.
  std::function<HRESULT(void*& out)> query;
};

// Runs every row twice, first with the address of a local as the out pointer and then with null.
// Both runs must fail and leave the pointer alone, but a fault is expected from the first run
// alone.
TEST_F(Strictness, AFailingQueryLeavesTheOutPointerAsItWasAndAQueryMustArriveWithNull) {
  auto* window = new VEKFrmWindow("W");
  VEKHostTesting::RefuseInterface(window, IID_VEKIPLMCompassBehaviorMngt);
  // Has no identificator and no redraw, so this one component serves two rows: the
  // IID_VEKIRedrawEvent query and GetIdentificator.
  auto* noRedraw = new VEKPLMComponent("c", nullptr, false);
  auto* identity = new VEKPLMIdentificator("PRT-1");
  auto* unloaded = new VEKPLMComponent("u", identity, true);
  // The identity itself stays valid. What makes the Resolve row fail is that the component
  // carrying it is marked as not resolvable.
  VEKHostTesting::SetResolvable(unloaded, false);
  VEKIPLMSpace* space = nullptr;
  // The space must be fetched here, before the rows run: the Resolve row needs it, and the last
  // row switches the resolution space off.
  ASSERT_GE(VEKPLMSpaceServices::GetResolutionSpace(space, 0, VEKPLMSpaceServices::Vek3DSpace), 0);

  const std::vector<FailingQuery> queries = {
      {"refused by the window", "QueryInterface",
       [&](void*& out) { return window->QueryInterface(IID_VEKIPLMCompassBehaviorMngt, &out); }},
      {"unknown to the object model", "QueryInterface",
       [&](void*& out) { return window->QueryInterface(IID_VEKIPLMComponent, &out); }},
      {"redraw of a component without it", "QueryInterface",
       [&](void*& out) { return noRedraw->QueryInterface(IID_VEKIRedrawEvent, &out); }},
      {"identificator of a component without one", "GetIdentificator",
       [&](void*& out) {
         auto* identificator = static_cast<VEKIAdpPLMIdentificator*>(out);
         HRESULT hr = noRedraw->GetIdentificator(identificator);
         // Written back even though the call failed, since a call that wrongly cleared or replaced
         // the pointer would otherwise go unnoticed by the check on out.
         out = identificator;
         return hr;
       }},
      {"component that does not resolve", "Resolve",
       [&](void*& out) { return space->Resolve(identity, CLSID_VEKBaseUnknown, &out); }},
      {"no event manager", "GetEventManager",
       [&](void*& out) {
         // Switched off inside the query and not at the start of the test, so the rows before it
         // run with an event manager present. It stays off for the rest of the test.
         VEKNavEventManager::SetPresent(false);
         auto* manager = static_cast<VEKEventSubscriber*>(out);
         HRESULT hr = VEKDRUNavGenericServices::GetEventManager(&manager);
         out = manager;
         return hr;
       }},
      {"no 3D space", "GetResolutionSpace",
       [&](void*& out) {
         // This row has to stay last among those that use the space, because nothing in this test
         // makes the space available again.
         VEKHostTesting::SetResolutionSpaceAvailable(false);
         auto* s = static_cast<VEKIPLMSpace*>(out);
         HRESULT hr = VEKPLMSpaceServices::GetResolutionSpace(s, 0, VEKPLMSpaceServices::Vek3DSpace);
         out = s;
         return hr;
       }},
  };
  int standIn = 0;
  for (const FailingQuery& q : queries) {
    SCOPED_TRACE(q.name);
    void* out = &standIn;
    EXPECT_LT(q.query(out), 0);
    EXPECT_EQ(out, &standIn);
    // Taking the faults also empties the list: the null run below expects an empty one although
    // this run has just reported a fault.
    EXPECT_EQ(TakeHostFaults(), Faults{q.call + kNotNull});
    out = nullptr;
    EXPECT_LT(q.query(out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TakeHostFaults(), Faults{});
  }

  // An answered query that arrives with a pointer is reported too (the
  // pointer it held would be lost).
  void* out = nullptr;
  ASSERT_GE(window->QueryInterface(IID_VEKIPLMCompassQuadrantsCustomizationMngt, &out), 0);
  // The second query starts from a copy, so out still holds the first reference when second is
  // written. Both answers were counted, which is why both are released below.
  void* second = out;
  ASSERT_GE(window->QueryInterface(IID_VEKIPLMCompassQuadrantsCustomizationMngt, &second), 0);
  EXPECT_EQ(TakeHostFaults(), Faults{"QueryInterface" + kNotNull});
  static_cast<VEKBaseUnknown*>(out)->Release();
  static_cast<VEKBaseUnknown*>(second)->Release();

  // The fixture compares the number of live components with the number at the start, so each
  // object made above, and the space, must be given back here.
  space->Release();
  unloaded->Release();
  identity->Release();
  noRedraw->Release();
  window->Release();
}

struct Item {
  unsigned int key;
};
unsigned int KeyHash(const void* e) { return static_cast<const Item*>(e)->key; }
// Answers 0 for a match, like strcmp, but 1 for every difference. It tells equal from unequal and
// gives no order.
int CompareKeys(const void* a, const void* b) {
  return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

// A change made after the walk's second element, and whether the next step
// of the walk is a fault.
struct WalkChange {
  const char* name;
  // given is the element the walk has just returned, other is a different element of the table,
  // and fresh has a key the table does not hold, so inserting it is a real change.
  std::function<void(VEKHashTable&, Item* given, Item* other, Item* fresh)> change;
  bool fault;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const WalkChange& c, std::ostream* os) { *os << c.name; }

class CursorWalk : public Strictness, public ::testing::WithParamInterface<WalkChange> {};

// Takes two steps of a walk, applies the row's change, then takes a third step and compares the
// reported faults with the row. The rest of the walk must stay silent, so one change gives at most
// one fault.
TEST_P(CursorWalk, OnlyRemovingTheElementJustReturnedMayChangeTheTable) {
  Item items[4] = {{1}, {2}, {3}, {4}};
  Item fresh{9};
  VEKHashTable table(KeyHash, CompareKeys, 8);
  // The table is given addresses, not copies, so the items are declared before it and outlive it.
  for (Item& item : items) table.Insert(&item);
  // (1, 0) is the start of a walk. Next moves both numbers on, and they must go back to it
  // unchanged.
  int first = 1, second = 0;
  table.Next(first, second);
  auto* given = static_cast<Item*>(table.Next(first, second));
  ASSERT_NE(given, nullptr);
  // Picks an element that is certainly not given: items[3] if the walk returned items[0],
  // otherwise items[0]. The order of the walk depends on the table, so no fixed choice would do.
  Item* other = given == &items[0] ? &items[3] : &items[0];
  GetParam().change(table, given, other, &fresh);
  const bool more = table.Next(first, second) != nullptr;
  const std::string changed =
      "VEKHashTable::Next: the table changed during a cursor walk by other than Remove of the element just returned";
  EXPECT_EQ(TakeHostFaults(), GetParam().fault ? Faults{changed} : Faults{});
  // A null answer ends a walk, so the loop goes on only if the third step returned an element. It
  // runs to the end to show that the fault is not repeated.
  while (more && table.Next(first, second)) {
  }
  EXPECT_EQ(TakeHostFaults(), Faults{}) << "one fault a change";
}

const WalkChange kWalkChanges[] = {
    {"Nothing", [](VEKHashTable&, Item*, Item*, Item*) {}, false},
    {"RemoveOfTheElementJustReturned", [](VEKHashTable& table, Item* given, Item*, Item*) { table.Remove(given); },
     false},
    {"ALookup",
     [](VEKHashTable& table, Item* given, Item*, Item*) {
       // Neither lookup may count as a change, whether it asks by element or by key; 3 is the key
       // of one of the four items.
       table.Locate(given);
       table.KeyLocate(3);
     },
     false},
    {"ARefusedInsert", [](VEKHashTable& table, Item* given, Item*, Item*) { table.Insert(given); }, false},
    {"RemoveOfAnotherElement", [](VEKHashTable& table, Item*, Item* other, Item*) { table.Remove(other); }, true},
    {"RemoveOfTheElementJustReturnedThenAnother",
     [](VEKHashTable& table, Item* given, Item* other, Item*) {
       // The first removal alone would be allowed. The row shows that it does not excuse a second
       // removal before the next step.
       table.Remove(given);
       table.Remove(other);
     },
     true},
    {"Insert", [](VEKHashTable& table, Item*, Item*, Item* fresh) { table.Insert(fresh); }, true},
    {"RemoveAll", [](VEKHashTable& table, Item*, Item*, Item*) { table.RemoveAll(); }, true},
};
// The name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores, so the rows are named without spaces.
std::string ChangeName(const ::testing::TestParamInfo<WalkChange>& change) { return change.param.name; }
INSTANTIATE_TEST_SUITE_P(Changes, CursorWalk, ::testing::ValuesIn(kWalkChanges), ChangeName);

TEST_F(Strictness, ACursorWalkStartsAtOneZeroAndIsNotChangedByItsCaller) {
  Item items[3] = {{1}, {2}, {3}};
  VEKHashTable table(KeyHash, CompareKeys, 8);
  for (Item& item : items) table.Insert(&item);

  // (2, 1) is a position no walk on this table has reached, so the very first step is the fault.
  int first = 2, second = 1;
  table.Next(first, second);
  EXPECT_EQ(TakeHostFaults(), Faults{"VEKHashTable::Next: a cursor walk that did not start at (1, 0)"});

  first = 1;
  second = 0;
  table.Next(first, second);
  // The walk began properly at (1, 0). The fault comes from moving first by hand between two
  // steps.
  ++first;
  table.Next(first, second);
  EXPECT_EQ(TakeHostFaults(), Faults{"VEKHashTable::Next: a cursor changed by its caller during a walk"});

  // A walk ended, or started again at (1, 0), needs nothing more.
  first = 1;
  second = 0;
  int walked = 0;
  while (table.Next(first, second)) ++walked;
  // All three elements are found, so the two faulty walks above left the table whole and do not
  // disturb a new walk.
  EXPECT_EQ(walked, 3);
  first = 1;
  second = 0;
  // This walk is given up after one step. Starting again at (1, 0) is allowed without finishing
  // it.
  table.Next(first, second);
  first = 1;
  second = 0;
  table.Next(first, second);
  EXPECT_EQ(TakeHostFaults(), Faults{});
}

TEST_F(Strictness, RemoveSubscriberCallbacksCallsAreRecordedUntilTheFrameIsReset) {
  auto* subscriber = new VEKEventSubscriber;
  auto* publisher = new VEKEventSubscriber;
  ::RemoveSubscriberCallbacks(subscriber, publisher);
  // The member form takes the publisher alone, and the object it is called on is the subscriber.
  // Here the subscriber is passed as its own publisher, so the second record must name it on both
  // sides.
  subscriber->RemoveSubscriberCallbacks(subscriber);
  const auto& removals = VEKHostTesting::SubscriberCallbacksRemovals();
  ASSERT_EQ(removals.size(), 2u);
  EXPECT_EQ(removals[0].subscriber, subscriber);
  EXPECT_EQ(removals[0].publisher, publisher);
  EXPECT_EQ(removals[1].publisher, subscriber);
  VEKHostTesting::ResetFrame();
  // Both objects are still alive here, so it is the reset that empties the record, not their
  // destruction.
  EXPECT_TRUE(VEKHostTesting::SubscriberCallbacksRemovals().empty());
  publisher->Release();
  subscriber->Release();
}

// True only if every one of the size bytes is kPoisonByte. A single byte left over from the
// destroyed object makes it false.
bool AllPoison(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != VEKHostTesting::kPoisonByte) return false;
  return true;
}

TEST_F(Strictness, TheStorageOfADestroyedComponentOrNotificationIsPoisoned) {
  // The test owns this memory, so it may still read the bytes after the component in it is gone.
  // Alignment and size must suit the component that is placed here.
  alignas(std::max_align_t) unsigned char storage[sizeof(VEKPLMIdentificator)];
  VEKHostTesting::PlaceNextComponentAt(storage, sizeof storage);
  auto* component = new VEKPLMIdentificator("PRT-1");
  // Without this check the poison test below could look at a buffer that the component never used.
  ASSERT_EQ(static_cast<void*>(component), static_cast<void*>(storage));
  component->Release();
  EXPECT_TRUE(AllPoison(storage, sizeof storage));

  // A released notification's block waits, poisoned, for the next one.
  auto* notification = new VEKNotification;
  const auto* block = reinterpret_cast<const unsigned char*>(notification);
  notification->Release();
  EXPECT_TRUE(AllPoison(block, sizeof(VEKNotification)));
}

TEST_F(Strictness, AComponentDestroyedWhileReferencesRemainIsAFault) {
  auto* component = new VEKObject("T", nullptr);
  component->AddRef();
  component->AddRef();
  // new gives one reference and the two AddRef calls make it three. The fault leaves out the
  // creator's own, so it reports 2.
  delete component;
  EXPECT_EQ(TakeHostFaults(), Faults{"a component destroyed while 2 other reference(s) on it remain"});
  // The creator's own reference is no other: a plain object destroyed so is none.
  delete new VEKObject("T", nullptr);
  EXPECT_EQ(TakeHostFaults(), Faults{});
}

}  // namespace
