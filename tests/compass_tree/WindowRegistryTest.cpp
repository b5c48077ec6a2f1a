// Registering and unregistering windows: the records, the count and the
// manager's lifetime, and the two lookups.
#include <gtest/gtest.h>

#include "ColorPalette.h"
#include "CompassTreeFixture.h"

namespace {

// Provides two windows that start out unregistered, so that each test decides which records exist
// and in which order.
class WindowRegistryTest : public CompassTreeTest {
protected:
  void SetUp() override {
    CompassTreeTest::SetUp();
    a_ = MakeWindow("A");
    b_ = MakeWindow("B");
  }
  // Goes through the module's manager, so it may be called only while one exists. The result is a
  // position counted from 1, or -1 when no record matches.
  static int Find(VEKFrmWindow* window) { return g_pCompassInTreeManager->FindRecordByWindow(window); }

  VEKFrmWindow* a_ = nullptr;
  VEKFrmWindow* b_ = nullptr;
};

TEST_F(WindowRegistryTest, FirstRegistrationMakesTheManagerAndClearsTheFlagLaterOnesDoNot) {
  // Raised by hand so that the 0 below can come only from the registration, which makes the
  // manager and with it clears the flag.
  g_bIsOneQuadrantActivated = 1;
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  ASSERT_NE(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  EXPECT_EQ(g_iRegisteredWindowCount, 1);
  ASSERT_EQ(g_WindowRegistry.Size(), 1);
  const WindowColoringRecord& record = *Record(1);
  EXPECT_EQ(record.window, a_);
  EXPECT_FALSE(record.isActive);
  EXPECT_EQ(record.objectIndex, nullptr);
  EXPECT_EQ(record.containers.Size() + record.red.Size() + record.iconNameCache.Size(), 0);

  VEKCompassInTreeManager* manager = g_pCompassInTreeManager;
  // Raised again to show the opposite for the second window: the manager already exists, nothing
  // is constructed, and a running colouring is not switched off.
  g_bIsOneQuadrantActivated = 1;
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  EXPECT_EQ(g_pCompassInTreeManager, manager);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 1);
  EXPECT_EQ(g_iRegisteredWindowCount, 2);
  ASSERT_EQ(g_WindowRegistry.Size(), 2);
  EXPECT_EQ(Record(2)->window, b_);
}

TEST_F(WindowRegistryTest, WindowRegisteredTwiceHasTwoRecordsRemovedEarliestFirst) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  ASSERT_EQ(g_WindowRegistry.Size(), 2);
  // The address of the second record is kept to tell which of the two is removed, since both hold
  // the same window.
  WindowColoringRecord* later = Record(2);
  EXPECT_EQ(Find(a_), 1);

  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  ASSERT_EQ(g_WindowRegistry.Size(), 1);
  // The surviving record moves from position 2 to 1 and is the same object as before, so positions
  // are good only until the next removal while record addresses outlast it.
  EXPECT_EQ(Record(1), later);
  EXPECT_NE(g_pCompassInTreeManager, nullptr);

  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  EXPECT_EQ(g_WindowRegistry.Size(), 0);
  EXPECT_EQ(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_iRegisteredWindowCount, 0);
}

TEST_F(WindowRegistryTest, UnregisteringOneOfTwoKeepsTheOtherThePaletteAndTheManager) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  // Built directly because no colouring is set here that would build it.
  BuildColorPalette();
  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  ASSERT_EQ(g_WindowRegistry.Size(), 1);
  EXPECT_EQ(Record(1)->window, b_);
  // The palette is shared by all windows and stays as long as another one is registered.
  EXPECT_EQ(ColorPalette.Size(), 54);
  EXPECT_NE(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_iRegisteredWindowCount, 1);
}

TEST_F(WindowRegistryTest, UnregisteringTheLastWindowEmptiesRegistryAndPaletteAndEndsTheManager) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  BuildColorPalette();
  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  EXPECT_EQ(g_WindowRegistry.Size(), 0);
  EXPECT_EQ(ColorPalette.Size(), 0);
  EXPECT_EQ(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_iRegisteredWindowCount, 0);
}

// The manager follows the count, not the registry.
TEST_F(WindowRegistryTest, UnbalancedCallsLeaveRecordsWithoutManager) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  // The count drops from 1 to 0 although no record matches, and that ends the manager while the
  // record of a_ is still in the registry.
  VEKCompassInTreeEnabler::UnregisterWindow(b_);  // never registered
  EXPECT_EQ(g_iRegisteredWindowCount, 0);
  EXPECT_EQ(g_pCompassInTreeManager, nullptr);
  ASSERT_EQ(g_WindowRegistry.Size(), 1);

  VEKCompassInTreeEnabler::UnregisterWindow(a_);  // no manager: nothing removed
  // The count is lowered without a lower limit, even when there is no manager to do the removal.
  EXPECT_EQ(g_iRegisteredWindowCount, -1);
  ASSERT_EQ(g_WindowRegistry.Size(), 1);
  EXPECT_EQ(Record(1)->window, a_);

  g_bIsOneQuadrantActivated = 1;
  // A manager is made because none exists, even though the count was below zero. Making it clears
  // the flag again, and the record of b_ goes behind the one left over from a_.
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  EXPECT_NE(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  ASSERT_EQ(g_WindowRegistry.Size(), 2);
  EXPECT_EQ(Record(2)->window, b_);
}

TEST_F(WindowRegistryTest, NullWindowIsRegisteredLikeAnyOther) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKCompassInTreeEnabler::RegisterWindow(nullptr);
  // Null is an ordinary key here: it gets position 2 after a_, not the -1 of a failed lookup.
  EXPECT_EQ(Find(nullptr), 2);
  VEKCompassInTreeEnabler::UnregisterWindow(nullptr);
  ASSERT_EQ(g_WindowRegistry.Size(), 1);
  EXPECT_EQ(Record(1)->window, a_);
}

// The same lookups find the window while it is registered, and nothing again
// once the registry is empty.
TEST_F(WindowRegistryTest, LookupsOnEmptyRegistryFindNothing) {
  // A local manager is used because the module's own exists only while the count is above zero,
  // and the lookups must also run before and after that. The records live in the shared registry,
  // so this manager sees what the other one registers.
  VEKCompassInTreeManager manager;
  const VEKINavigContainer_var container(ContainerOf(a_));
  EXPECT_EQ(manager.FindRecordByWindow(a_), -1);
  EXPECT_EQ(manager.FindRecordByContainer(container), -1);
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  // The record holds the window's containers once a colouring is set.
  ASSERT_EQ(SetColors(a_, {MakeComponent("coloured")}, {{1, 2, 3}}), 0);
  EXPECT_EQ(manager.FindRecordByWindow(a_), 1);
  // The same handle that found nothing before now finds the record, since the colouring copied the
  // window's containers into it.
  EXPECT_EQ(manager.FindRecordByContainer(container), 1);
  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  ASSERT_EQ(g_WindowRegistry.Size(), 0);
  // The second round of misses shows that the removed record leaves nothing behind that would
  // still answer for its window or its container.
  EXPECT_EQ(manager.FindRecordByWindow(a_), -1);
  EXPECT_EQ(manager.FindRecordByContainer(container), -1);
}

TEST_F(WindowRegistryTest, ContainerLookupGivesTheEarliestRecordAndMatchesOnlyContainers) {
  // The records hold what their windows hand out when a colouring is set.
  auto* c = Make<VEKFrmWindow>("C");  // no container of its own
  VEKNavigContainer* shared = Make<VEKNavigContainer>("shared");
  VEKPLMComponent* notAContainer = MakeComponent("part");
  // Places an element that answers no VEKINavigContainer into the list of c, for the null handle
  // case at the end of the test.
  VEKHostTesting::AddNavigContainer(c, notAContainer);
  VEKHostTesting::AddNavigContainer(c, shared);
  VEKHostTesting::AddNavigContainer(b_, shared);
  VEKCompassInTreeEnabler::RegisterWindow(c);
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  VEKPLMComponent* part = MakeComponent("coloured");
  ASSERT_EQ(SetColors(c, {part}, {{1, 2, 3}}), 0);
  ASSERT_EQ(SetColors(b_, {part}, {{1, 2, 3}}), 0);
  // The record of c holds the part and the shared container, that of b_ its own container and the
  // shared one.
  ASSERT_EQ(Record(1)->containers.Size(), 2);
  ASSERT_EQ(Record(2)->containers.Size(), 2);

  auto& manager = *g_pCompassInTreeManager;
  // Both records hold the shared container, and the one registered first gives the answer.
  EXPECT_EQ(manager.FindRecordByContainer(VEKINavigContainer_var(shared)), 1);
  EXPECT_EQ(manager.FindRecordByContainer(VEKINavigContainer_var(ContainerOf(b_))), 2);
  // a_ was never registered, so no record holds its container.
  EXPECT_EQ(manager.FindRecordByContainer(VEKINavigContainer_var(ContainerOf(a_))), -1);
  // A component that answers no VEKINavigContainer gives a null handle; it
  // must not match the record's non-container element.
  EXPECT_EQ(manager.FindRecordByContainer(VEKINavigContainer_var(notAContainer)), -1);
}

TEST_F(WindowRegistryTest, ManagerThatCannotBeAllocatedCountsTheWindowAndIsTriedAgain) {
  VEKModuleMemory::FailAllocation(1);  // the manager
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  EXPECT_EQ(g_pCompassInTreeManager, nullptr);
  // The window is counted even though it got neither a manager nor a record, which keeps a later
  // unregistration in balance.
  EXPECT_EQ(g_iRegisteredWindowCount, 1);
  EXPECT_EQ(g_WindowRegistry.Size(), 0);

  VEKCompassInTreeEnabler::RegisterWindow(b_);
  EXPECT_NE(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_iRegisteredWindowCount, 2);
  // The retry does not make up for the first failure: two windows are counted but only b_ has a
  // record.
  ASSERT_EQ(g_WindowRegistry.Size(), 1);
  EXPECT_EQ(Record(1)->window, b_);
}

TEST_F(WindowRegistryTest, RecordThatCannotBeAllocatedCountsTheWindowAndAddsNothing) {
  VEKModuleMemory::FailAllocation(2);  // the manager, then the record
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  EXPECT_NE(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_iRegisteredWindowCount, 1);
  EXPECT_EQ(g_WindowRegistry.Size(), 0);
  // There is no record to remove, yet the count goes from 1 to 0 and the manager ends as it would
  // for a window that had one.
  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  EXPECT_EQ(g_pCompassInTreeManager, nullptr);
  EXPECT_EQ(g_iRegisteredWindowCount, 0);
}

}  // namespace
