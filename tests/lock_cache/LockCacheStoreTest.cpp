// The cache's records, key, table and static entry points.
#include <cstdint>

#include "FixedMappings.h"
#include "LockCacheFixture.h"
#include "VEKHostTesting.h"
#include "VEKNavigationTree.h"

namespace {

using Services = VEKPLMLockCacheServices;

TEST_F(LockCacheTest, RecordHoldsItsReferencesAndCopiesTheUserOnlyWhenLocked) {
  VEKPLMComponent* withId = Component("P1");
  VEKPLMComponent* noId = Component(nullptr);
  // The counts are taken once, before the loop: a record may add one reference to the component
  // and one to its identity, and its Clear must bring both back to these values, so a leak in one
  // case also shows in the next.
  const unsigned long componentRefs = VEKHostTesting::RefCount(withId);
  const unsigned long identityRefs = VEKHostTesting::RefCount(withId->Identity());
  struct Case {
    VEKPLMComponent* component;
    const char* status;
    bool hasUser;
  } cases[] = {{withId, "true", true}, {withId, "false", false}, {withId, "", false},      {withId, "TRUE", false},
               {noId, "true", true},   {nullptr, "true", true},  {nullptr, "false", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component ? c.component->Name() : "null") + " " + c.status);
    LockCacheEntry record(c.component, VEKUnicodeString("U"), VEKUnicodeString(c.status));
    EXPECT_EQ(record.component, c.component);
    EXPECT_EQ(record.identificator, c.component ? c.component->Identity() : nullptr);
    // Only the exact text "true" keeps the user. "TRUE", "false" and the empty status leave the
    // pointer null, which is how a record says that the component is not locked.
    ASSERT_EQ(record.user != nullptr, c.hasUser);
    if (c.hasUser) {
      EXPECT_EQ(record.user->Str(), "U");
    }
    if (c.component == withId) {
      EXPECT_EQ(VEKHostTesting::RefCount(withId), componentRefs + 1);
      EXPECT_EQ(VEKHostTesting::RefCount(withId->Identity()), identityRefs + 1);
    }
    record.Clear();
    // The second Clear must find nothing left to release; releasing again would push the counts
    // below the values checked next.
    record.Clear();
    EXPECT_EQ(record.component, nullptr);
    EXPECT_EQ(record.identificator, nullptr);
    EXPECT_EQ(record.user, nullptr);
    EXPECT_EQ(VEKHostTesting::RefCount(withId), componentRefs);
    EXPECT_EQ(VEKHostTesting::RefCount(withId->Identity()), identityRefs);
  }
}

// The probe a read looks a component up with is the record of the empty user
// and status, made from any file that includes the record's header.
TEST_F(LockCacheTest, ProbeIsTheRecordOfTheEmptyStatus) {
  VEKPLMComponent* withId = Component("P1");
  VEKPLMComponent* noId = Component(nullptr);
  // The cast gives the third element the type of the other two; with a bare nullptr the element
  // type of the list could not be deduced.
  for (VEKPLMComponent* component : {withId, noId, static_cast<VEKPLMComponent*>(nullptr)}) {
    SCOPED_TRACE(component ? component->Name() : "null");
    const unsigned long refs = component ? VEKHostTesting::RefCount(component) : 0;
    LockCacheEntry probe(LockCacheEntry::Probe{}, component);
    EXPECT_EQ(probe.component, component);
    EXPECT_EQ(probe.identificator, component ? component->Identity() : nullptr);
    EXPECT_EQ(probe.user, nullptr);
    if (component) {
      EXPECT_EQ(VEKHostTesting::RefCount(component), refs + 1);
    }
    probe.Clear();
    if (component) {
      EXPECT_EQ(VEKHostTesting::RefCount(component), refs);
    }
  }
}

// Reduces a comparison result to -1, 0 or 1, as only the sign of a comparator's answer matters
// when both directions are compared.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST_F(LockCacheTest, KeyIsThePlmIdentityWhenBothKnowItElseTheImplementationObject) {
  // a1 and a2 are two objects sharing one PLM identity; n1 and n2 have none, so each of those can
  // match only itself.
  VEKPLMComponent* a1 = Component("A");
  VEKPLMComponent* a2 = Component("A");
  VEKPLMComponent* b = Component("B");
  VEKPLMComponent* n1 = Component(nullptr);
  VEKPLMComponent* n2 = Component(nullptr);
  const VEKUnicodeString none;
  LockCacheEntry ra1(a1, none, none), ra2(a2, none, none), rb(b, none, none);
  LockCacheEntry rn1(n1, none, none), rn1Again(n1, none, none), rn2(n2, none, none);

  EXPECT_EQ(CompareLockCacheEntries(&ra1, &ra2), 0);
  EXPECT_EQ(HashLockCacheEntry(&ra1), a1->Identity()->Hash());
  // Entries that compare equal must hash equal, or a lookup through a2 would search the wrong
  // place for a1's record.
  EXPECT_EQ(HashLockCacheEntry(&ra1), HashLockCacheEntry(&ra2));
  EXPECT_EQ(CompareLockCacheEntries(&rn1, &rn1Again), 0);
  // Without an identity the hash is the object's address cut to an unsigned int, so two components
  // can share a hash and the comparison has to tell them apart.
  EXPECT_EQ(HashLockCacheEntry(&rn1),
            static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(static_cast<VEKBaseUnknown*>(n1))));

  // Different components order consistently both ways; a record with an
  // identificator against one without is ordered by implementation object.
  struct Pair {
    const LockCacheEntry* x;
    const LockCacheEntry* y;
  } different[] = {{&ra1, &rb}, {&rn1, &rn2}, {&ra1, &rn1}};
  for (const Pair& p : different) {
    int forward = CompareLockCacheEntries(p.x, p.y);
    EXPECT_NE(forward, 0);
    EXPECT_EQ(Sign(forward), -Sign(CompareLockCacheEntries(p.y, p.x)));
  }
  // Where the allocator puts the two objects is not fixed, so the expected order is worked out
  // from the addresses of this run.
  const bool a1First =
      reinterpret_cast<std::uintptr_t>(ra1.component) < reinterpret_cast<std::uintptr_t>(rn1.component);
  EXPECT_EQ(CompareLockCacheEntries(&ra1, &rn1), a1First ? -1 : 1);

  // A null entry equals another null, sorts before a record and hashes to 0, so neither function
  // may read through its argument before checking it.
  EXPECT_EQ(CompareLockCacheEntries(nullptr, nullptr), 0);
  EXPECT_EQ(CompareLockCacheEntries(nullptr, &ra1), -1);
  EXPECT_EQ(CompareLockCacheEntries(&ra1, nullptr), 1);
  EXPECT_EQ(HashLockCacheEntry(nullptr), 0u);
}

// Components without a PLM identity whose addresses agree in their low 32
// bits share a hash: the key still tells them apart by the whole address.
TEST_F(LockCacheTest, ComponentsWhoseAddressesShareTheirLow32BitsKeepRecordsOfTheirOwn) {
  FixedMappings storage;
  if (!storage.MapApart(3)) GTEST_SKIP() << "no free addresses to place the components at";
  VEKPLMComponent* placed[3];
  for (int i = 0; i < 3; ++i) {
    // The place is set anew for each component, and the assertion below confirms that it landed
    // there; anywhere else the low halves of the addresses could differ and the test would prove
    // nothing.
    VEKHostTesting::PlaceNextComponentAt(storage.Page(i), FixedMappings::kSize);
    placed[i] = new VEKPLMComponent("placed", nullptr, true);
    ASSERT_EQ(static_cast<void*>(placed[i]), storage.Page(i));
  }
  SwitchOn();
  ASSERT_EQ(Lock(placed[0], "U0"), 0);
  ASSERT_EQ(Unlock(placed[1]), 0);
  EXPECT_EQ(Records(), 2);
  EXPECT_EQ(Read(placed[0]), LockedBy("U0"));
  EXPECT_EQ(Read(placed[1]), kNotLocked);
  // The third component shares its hash with both records but has none of its own; a lookup that
  // trusted the hash alone would give it one of theirs.
  EXPECT_EQ(Read(placed[2]), kNotHeld);
  ASSERT_EQ(Write({placed[1]}, {"x"}, {"x"}, 0), 0);  // a reset takes only its own record
  EXPECT_EQ(Read(placed[0]), LockedBy("U0"));
  EXPECT_EQ(Read(placed[1]), kNotHeld);
  // The records go before the components: the table's records hold references.
  VEKHostTesting::ExitHost();
  ResetLockCacheForTesting();
  // These were made with new and not through the fixture's Component, so the test gives up the
  // last reference itself, while the storage they lie in still exists. A result of 0 shows that no
  // record kept a reference.
  for (VEKPLMComponent* component : placed) EXPECT_EQ(component->Release(), 0u);
}

TEST_F(LockCacheTest, WritesRefusedUntilTheFirstReadThenTheFirstWriteMakesTheTable) {
  VEKPLMComponent* a = Component("A");
  EXPECT_EQ(Services::isLockCacheActive(), 0);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);

  EXPECT_EQ(Read(a), kNotHeld);  // switches the cache on; still no table
  EXPECT_EQ(Services::isLockCacheActive(), 1);
  // Kept for comparison after the second read: once switched on, the cache goes on with the same
  // service and does not look up the environment variable again.
  VEKPLMLockCacheServices* service = g_pLockCacheServices;
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(g_pLockCacheServices, service);
  EXPECT_EQ(VEKHostTesting::EnvironmentLookups("PSD_NO_RESERVE_CACHE"), 1);  // once per process

  EXPECT_EQ(Write({}, {}, {}), 0);  // even an empty write makes the table
  EXPECT_NE(g_pLockCacheTable, nullptr);
  EXPECT_EQ(Records(), 0);
  EXPECT_EQ(Lock(a, "U"), 0);
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);  // registered once
}

TEST_F(LockCacheTest, StatusTrueRecordsTheUserAnyOtherStatusReadsNotLocked) {
  SwitchOn();
  struct Case {
    const char* status;
    const char* user;
    Reading expected;
  } cases[] = {{"true", "U1", LockedBy("U1")}, {"true", "", LockedBy("")}, {"false", "U1", kNotLocked},
               {"", "U1", kNotLocked},         {"TRUE", "U1", kNotLocked}, {"true ", "U1", kNotLocked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("status \"") + c.status + "\"");
    // Each pass makes a new object with the identity "C", so its write replaces the record of the
    // pass before; that is why the count after the loop is 1 and not 6.
    VEKPLMComponent* component = Component("C");  // one PLM identity for all cases
    EXPECT_EQ(Write({component}, {c.user}, {c.status}), 0);
    EXPECT_EQ(Read(component), c.expected);
  }
  EXPECT_EQ(Records(), 1);  // one PLM identity, rewritten by each case
}

TEST_F(LockCacheTest, RewritingAndResettingReplaceTheOneRecord) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* b = Component("B");
  ASSERT_EQ(Lock(a, "U"), 0);
  // Unlocking rewrites the record and leaves the count at 1. Only the write below, with 0 as its
  // last argument, removes it, whatever users and statuses it is given.
  EXPECT_EQ(Unlock(a), 0);
  EXPECT_EQ(Read(a), kNotLocked);
  EXPECT_EQ(Records(), 1);

  EXPECT_EQ(Write({a}, {"ignored"}, {"ignored"}, 0), 0);
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Records(), 0);

  // A null position is skipped; a component named twice ends with its last status.
  EXPECT_EQ(Write({a, nullptr, b, a}, {"U1", "U2", "U3", "U4"}, {"true", "true", "true", "false"}), 0);
  // Position by position: a is locked by U1, the null is passed over together with U2, b is locked
  // by U3, and a is rewritten as not locked by "false". Four positions leave two records.
  EXPECT_EQ(Read(a), kNotLocked);
  EXPECT_EQ(Read(b), LockedBy("U3"));
  EXPECT_EQ(Records(), 2);
}

TEST_F(LockCacheTest, ReadsFindTheRecordThroughAnyInterfaceAndASharedPlmIdentity) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* sameIdentity = Component("A");
  VEKPLMComponent* n1 = Component(nullptr);
  VEKPLMComponent* n2 = Component(nullptr);
  ASSERT_EQ(Lock(a, "U"), 0);
  ASSERT_EQ(Lock(n1, "V"), 0);

  void* tearOff = nullptr;
  ASSERT_GE(a->QueryInterface(IID_VEKIRedrawEvent, &tearOff), 0);
  VEKBaseUnknown_var redraw = VEKBaseUnknown_var::Adopt(static_cast<VEKBaseUnknown*>(tearOff));
  // The pointer has to differ from a, otherwise the read below would not show that the cache gets
  // from any interface to the object behind it.
  ASSERT_NE(redraw.GetPointer(), static_cast<VEKBaseUnknown*>(a));
  EXPECT_EQ(Read(redraw.GetPointer()), LockedBy("U"));

  EXPECT_EQ(Read(sameIdentity), LockedBy("U"));
  EXPECT_EQ(Unlock(sameIdentity), 0);  // replaces a's record
  EXPECT_EQ(Read(a), kNotLocked);

  EXPECT_EQ(Read(n1), LockedBy("V"));
  EXPECT_EQ(Read(n2), kNotHeld);  // without a PLM identity only the object itself matches
  EXPECT_EQ(Records(), 2);
}

TEST_F(LockCacheTest, MismatchedListSizesTouchNothing) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* b = Component("B");
  ASSERT_EQ(Lock(a, "U"), 0);
  struct Case {
    std::vector<const char*> users;
    std::vector<const char*> statuses;
  } cases[] = {{{"V", "V"}, {"false"}}, {{"V"}, {"false", "false"}}, {{}, {}}};
  for (const Case& c : cases) {
    // In the first two cases position 0 has both a user and a status, yet a keeps its lock: the
    // sizes must be compared before anything is written. The reset form refuses as well, although
    // it has no use for the values.
    EXPECT_EQ(Write({a, b}, c.users, c.statuses), E_FAIL);
    EXPECT_EQ(Write({a, b}, c.users, c.statuses, 0), E_FAIL);
    EXPECT_EQ(Read(a), LockedBy("U"));
    EXPECT_EQ(Read(b), kNotHeld);
  }
}

TEST_F(LockCacheTest, AllocationFailuresSkipOnlyWhatCouldNotBeMade) {
  SwitchOn();
  // Makes the table beforehand, so that what it allocates is not counted among the four
  // allocations below.
  ASSERT_EQ(Write({}, {}, {}), 0);
  // Module allocations of a two-component write: record a, user of a, record b, user of b.
  struct Case {
    long failing;
    Reading a;
    Reading b;
  } cases[] = {{1, kNotHeld, LockedBy("U")},
               {2, kNotHeld, LockedBy("U")},  // a lock without its user is not kept: it would read "not locked"
               {3, LockedBy("U"), kNotHeld},
               {4, LockedBy("U"), kNotHeld}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    VEKPLMComponent* a = Component("A");
    VEKPLMComponent* b = Component("B");
    ASSERT_EQ(Write({a, b}, {"x", "x"}, {"", ""}, 0), 0);  // forget the previous case
    // Only the given allocation fails. With 3, record a and its user are made and record b is not;
    // with 1, a is lost and b is still recorded. The write goes on after the failure and answers 0
    // in each case.
    VEKModuleMemory::FailAllocation(c.failing);
    EXPECT_EQ(Write({a, b}, {"U", "U"}, {"true", "true"}), 0);
    EXPECT_EQ(Read(a), c.a);
    EXPECT_EQ(Read(b), c.b);
  }
}

TEST_F(LockCacheTest, TableAndServiceThatCannotBeMadeAreMadeByALaterCall) {
  VEKPLMComponent* a = Component("A");
  // The failure hits the service. The read still answers and switches the cache on, and no exit
  // handler is registered while there is nothing to clean up.
  VEKHostTesting::FailComponentAllocation(1);
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Services::isLockCacheActive(), 1);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);

  VEKModuleMemory::FailAllocation(1);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);  // the table cannot be had
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);

  EXPECT_EQ(Lock(a, "U"), 0);
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_NE(g_pLockCacheServices, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);
}

// Without its exit handler nothing would free the table at exit: a write
// whose handler the host refuses makes no table and fails, and the next
// write asks for the handler again.
TEST_F(LockCacheTest, NoTableIsMadeWhileTheHostRefusesTheExitHandler) {
  VEKPLMComponent* a = Component("A");
  // This refusal is used up by switching on, where the handler is first asked for; a second one is
  // armed below to meet the write.
  VEKHostTesting::RefuseExitHandler(1);
  SwitchOn();
  ASSERT_NE(g_pLockCacheServices, nullptr);  // kept: the table's write asks for the handler
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);

  VEKHostTesting::RefuseExitHandler(1);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);
  EXPECT_EQ(Read(a), kNotHeld);

  EXPECT_EQ(Lock(a, "U"), 0);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);
  EXPECT_EQ(Read(a), LockedBy("U"));
  EXPECT_EQ(Lock(a, "V"), 0);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);  // registered once

  VEKHostTesting::ExitHost();
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
}

TEST_F(LockCacheTest, ExitCleanupFreesEverythingAndLaterCallsChangeNothing) {
  SwitchOn();
  VEKPLMComponent* a = Component("A");
  VEKPLMComponent* noId = Component(nullptr);
  // References before the notification. The record and the remembered notification both add to
  // them, so the counts return to these values only if the exit handler lets go of both.
  const unsigned long aRefs = VEKHostTesting::RefCount(a);
  const unsigned long identityRefs = VEKHostTesting::RefCount(a->Identity());
  PublishNew({a, noId}, 1, "U");  // the remembered notification holds both too
  ASSERT_EQ(Records(), 2);
  ASSERT_NE(g_pLastLockNotification, nullptr);
  const VEKPLMLockCacheServices* service = g_pLockCacheServices;

  EXPECT_EQ(VEKHostTesting::RunExitHandlers(), 1);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(g_pLastLockNotification, nullptr);
  EXPECT_EQ(VEKHostTesting::RefCount(a), aRefs);
  EXPECT_EQ(VEKHostTesting::RefCount(a->Identity()), identityRefs);
  EXPECT_EQ(VEKHostTesting::RefCount(noId), 1u);
  // The service outlives the handler: its destruction is only queued, and until that runs the
  // host's callbacks still reach it.
  EXPECT_EQ(VEKHostTesting::PendingDelayedDestructions(), 1);

  // The service still hears the host until it is destroyed: it takes nothing.
  const std::int64_t moduleBefore = VEKModuleMemory::g_i64Allocations;
  PublishNew({a}, 1, "U");
  VEKListValVEKBaseUnknown_var refreshed;
  refreshed.Append(VEKBaseUnknown_var(a));
  VEKHostTesting::Refresh(VEKSession::GetPtrSession(), refreshed);
  EXPECT_EQ(g_pLastLockNotification, nullptr);
  EXPECT_EQ(g_pLockCacheTable, nullptr);

  EXPECT_EQ(VEKHostTesting::RunDelayedDestructions(), 1);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(VEKHostTesting::CallbackCount(service), 0);

  const long hostAfterExit = VEKHostTesting::ComponentAllocations();
  EXPECT_EQ(Read(a), kNotHeld);
  EXPECT_EQ(Lock(a, "U"), E_FAIL);
  // An empty write makes the table while the cache is running; after the exit it fails, so no
  // table can appear that nothing would free.
  EXPECT_EQ(Write({}, {}, {}), E_FAIL);
  EXPECT_EQ(g_pLockCacheTable, nullptr);
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 0);
  EXPECT_EQ(VEKModuleMemory::g_i64Allocations, moduleBefore);
  EXPECT_EQ(VEKHostTesting::ComponentAllocations(), hostAfterExit);
  // The cache still counts as active, so the refusals above are not the one that meets a write
  // before the first read.
  EXPECT_EQ(Services::isLockCacheActive(), 1);
  VEKHostTesting::ExitHost();  // a second exit finds nothing to do
  EXPECT_EQ(VEKHostTesting::PendingDelayedDestructions(), 0);
  EXPECT_EQ(Read(a), kNotHeld);
}

TEST_F(LockCacheTest, ServiceMadeByAReadAloneIsDestroyedAtExit) {
  const long before = VEKHostTesting::LiveComponents();
  SwitchOn();
  ASSERT_NE(g_pLockCacheServices, nullptr);
  // The handler is registered although there is no table, since the service alone already needs
  // destroying at exit.
  EXPECT_EQ(VEKHostTesting::ExitHandlerCount(), 1);
  VEKHostTesting::ExitHost();
  EXPECT_EQ(g_pLockCacheServices, nullptr);
  EXPECT_EQ(VEKHostTesting::CallbackCount(), 0);
  EXPECT_EQ(VEKHostTesting::LiveComponents(), before);
}

}  // namespace
