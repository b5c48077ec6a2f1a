// Setting and resetting a window's colouring through its tree-update adapter:
// the record, the object index, redraw requests, the activation count and
// g_bIsOneQuadrantActivated.
#include <gtest/gtest.h>

#include "ColorPalette.h"
#include "ColoredObjectEntry.h"
#include "CompassTreeFixture.h"
#include "VEKHostTesting.h"

namespace {

using QuadrantColoringTest = TwoWindowsTest;

// Three objects are coloured in one call, one of which cannot be asked to redraw. The checks
// follow that call into the record, the object index, the redraw requests and the module-wide
// count, flag and palette.
TEST_F(QuadrantColoringTest, SettingColoursTheRecordIndexesAndRedrawsTheObjects) {
  VEKPLMComponent* silent = MakeComponent("silent", false);  // answers no VEKIRedrawEvent
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  EXPECT_EQ(SetColors(a_, {p1_, p2_, silent}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 0);

  const WindowColoringRecord& record = *RecordOf(a_);
  EXPECT_TRUE(record.isActive);
  // The colours go in as one triple per object and are stored as one array per channel, so
  // {1,2,3}, {4,5,6}, {7,8,9} give red 1, 4, 7. An object's position must therefore select the
  // same slot in all the arrays.
  EXPECT_EQ(Values(record.red), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(Values(record.green), (std::vector<int>{2, 5, 8}));
  EXPECT_EQ(Values(record.blue), (std::vector<int>{3, 6, 9}));
  EXPECT_EQ(Values(record.transparency), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(IndexSize(record), 3);
  EXPECT_EQ(PositionIn(record, p1_), 1);
  EXPECT_EQ(PositionIn(record, p2_), 2);
  // The silent component is still indexed: the lack of a redraw interface costs an object its
  // redraw request, not its colour. Positions count from 1.
  EXPECT_EQ(PositionIn(record, silent), 3);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p1_), 1);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p2_), 1);
  ASSERT_EQ(record.containers.Size(), 1);
  EXPECT_TRUE(record.containers[1] == ContainerOf(a_));
  EXPECT_EQ(g_iActivationCount, 1);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 1);
  EXPECT_EQ(ColorPalette.Size(), 54);
  EXPECT_EQ(VEKHostTesting::RefCount(p1_), 2u);  // the fixture's and the index entry's
}

// Settings that end early change nothing but the flag, which the adapter's
// transient manager clears; with a non-empty list an empty palette is built.
TEST_F(QuadrantColoringTest, SettingThatEndsEarlyOnlyClearsTheFlag) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  // This window exists and has an adapter but no record, so the setting gets as far as looking for
  // the record and stops there.
  VEKFrmWindow* unregistered = MakeWindow("C");
  VEKListPtrVEKBaseUnknown empty;
  VEKRawCollint none;
  struct Case {
    const char* what;
    VEKFrmWindow* window;
    const VEKListPtrVEKBaseUnknown* objects;
    int paletteAfter;
  };
  VEKListPtrVEKBaseUnknown one;
  one.Append(p1_);
  // The third case expects 54 because the palette is built even though no record is found for the
  // window. The null and empty lists end the call before that and leave the palette at 0.
  const Case cases[] = {
      {"null list", a_, nullptr, 0}, {"empty list", a_, &empty, 0}, {"unregistered window", unregistered, &one, 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseColorPalette();
    // Raised by hand, since no colouring is active here. Without it the flag would already be 0
    // and the check below would prove nothing.
    g_bIsOneQuadrantActivated = 1;
    // The adapter is called directly so that the null list pointer reaches it as it is.
    EXPECT_EQ(AdapterOf(c.window)->SetTreeRGBTForQuadrant(c.objects, none, none, none, none), 0);
    EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
    EXPECT_EQ(g_iActivationCount, 0);
    EXPECT_FALSE(RecordOf(a_)->isActive);
    EXPECT_EQ(RecordOf(a_)->containers.Size(), 0);
    EXPECT_EQ(ColorPalette.Size(), c.paletteAfter);
    EXPECT_EQ(VEKHostTesting::RedrawCount(p1_), 0);
  }
}

// Both kinds of call that do no work, a setting on an unregistered window and a reset with nothing
// to reset, still lower the shared flag. The colouring of b_ has to survive them in its record.
TEST_F(QuadrantColoringTest, EarlyEndOrNoOpResetClearsTheFlagButLeavesOtherColouring) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  SetColors(b_, {p1_}, {{1, 2, 3}});
  VEKFrmWindow* unregistered = MakeWindow("C");

  EXPECT_EQ(SetColors(unregistered, {p2_}, {{1, 2, 3}}), 0);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  EXPECT_TRUE(RecordOf(b_)->isActive);
  // Colouring b_ again raises the flag, so that the resets below have something to clear.
  SetColors(b_, {p1_}, {{1, 2, 3}});

  EXPECT_EQ(ResetColors(a_), 0);  // a plain record
  EXPECT_EQ(ResetColors(unregistered), 0);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  // The two colourings of b_ make 2. The setting on the unregistered window added nothing, and the
  // two resets took nothing off.
  EXPECT_EQ(g_iActivationCount, 2);
  EXPECT_TRUE(RecordOf(b_)->isActive);
}

TEST_F(QuadrantColoringTest, SettingTwiceReplacesArraysAndIndexAndKeepsTheCache) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_, p2_}, {{10, 10, 10}, {20, 20, 20}});
  // Displaying the node puts the icon name for p1_'s colour into the record's cache, which the
  // second setting must leave in place.
  Display(MakeNode(a_, p1_));
  ASSERT_EQ(RecordOf(a_)->iconNameCache.Size(), 1);

  SetColors(a_, {p2_, p3_}, {{30, 30, 30}, {40, 40, 40}});
  const WindowColoringRecord& record = *RecordOf(a_);
  EXPECT_EQ(g_iActivationCount, 2);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 1);
  EXPECT_EQ(Values(record.red), (std::vector<int>{30, 40}));
  EXPECT_EQ(IndexSize(record), 2);
  // -1 means the object is not in the index. p1_ was dropped, and p2_ moved from position 2 to 1,
  // so its colour is now {30, 30, 30}.
  EXPECT_EQ(PositionIn(record, p1_), -1);
  EXPECT_EQ(PositionIn(record, p2_), 1);
  EXPECT_EQ(PositionIn(record, p3_), 2);
  EXPECT_EQ(VEKHostTesting::RefCount(p1_), 2u);  // the fixture's and the node's: the first index let go
  // An object that falls out of the colouring gets no new redraw request: p1_ stays at 1, while
  // p2_, listed in both settings, reaches 2.
  EXPECT_EQ(VEKHostTesting::RedrawCount(p1_), 1);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p2_), 2);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p3_), 1);
  // The one name still comes from p1_'s old colour {10, 10, 10}. Nothing has been displayed since,
  // so the new colours have added no names.
  EXPECT_EQ(CacheNames(record), (std::vector<std::string>{"I_Color_000_000_000_000"}));
}

TEST_F(QuadrantColoringTest, ResetThroughTheAdapterRedrawsThenEmptiesTheRecord) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_, p2_}, {{10, 10, 10}, {20, 20, 20}});
  Display(MakeNode(a_, p1_));
  // Taken after the node is made, so that the node itself does not disturb the comparison after
  // the reset.
  const long live = Live();

  EXPECT_EQ(ResetColors(a_), 0);
  const WindowColoringRecord& record = *RecordOf(a_);
  EXPECT_FALSE(record.isActive);
  EXPECT_EQ(record.objectIndex, nullptr);
  EXPECT_EQ(record.red.Size() + record.green.Size() + record.blue.Size() + record.transparency.Size(), 0);
  EXPECT_EQ(record.iconNameCache.Size(), 0);
  // A reset gives up the index, the colour arrays and the icon names but keeps the containers.
  EXPECT_EQ(record.containers.Size(), 1);
  // One request came from the setting and one from the reset.
  EXPECT_EQ(VEKHostTesting::RedrawCount(p1_), 2);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p2_), 2);
  // p2_ is checked because no node was made for it: with the index gone, the fixture's reference
  // is the one left.
  EXPECT_EQ(VEKHostTesting::RefCount(p2_), 1u);
  EXPECT_EQ(Live(), live);  // entries hold references, not components
  EXPECT_EQ(g_iActivationCount, 0);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
}

// The flag is shared by all windows, so a reset of a_ also stops the colours of b_ from being
// shown, although the record of b_ stays active and the count is still 1.
TEST_F(QuadrantColoringTest, ResettingOneOfTwoColouredWindowsClearsTheFlagForAll) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  SetColors(a_, {p1_}, {{255, 0, 0}});
  SetColors(b_, {p2_}, {{255, 0, 0}});
  ResetColors(a_);
  EXPECT_EQ(g_iActivationCount, 1);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  EXPECT_TRUE(RecordOf(b_)->isActive);
  VEKGraphNode* node = MakeNode(b_, p2_);
  Display(node);
  // With the flag down the node shows its ordinary icon, whatever its window's record holds.
  EXPECT_EQ(node->GetNodePixmap().Str(), "I_Part");

  // Colouring a_ raises the flag again. The node in b_ then gets its colour back from the record
  // kept all along, without b_ being coloured anew.
  SetColors(a_, {p1_}, {{255, 0, 0}});
  Display(node);
  EXPECT_EQ(node->GetNodePixmap().Str(), "I_Color_255_000_000_000");
}

// Unregistering resets without redraws; the count rule decides the flag.
TEST_F(QuadrantColoringTest, UnregisteringAColouredWindowGivesEverythingBack) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{10, 10, 10}});
  // The second setting on the same window brings the count to 2, although one record is coloured.
  SetColors(a_, {p1_, p2_}, {{10, 10, 10}, {12, 12, 12}});
  VEKGraphNode* node = MakeNode(a_, p1_);
  Display(node);

  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  // Unregistering takes one off the count, however often the window was coloured, and lowers the
  // flag when the count reaches 0. Here 2 becomes 1, so the flag stays up with no window left. A
  // reset through the adapter, by contrast, lowers the flag even at a count of 1.
  EXPECT_EQ(g_iActivationCount, 1);  // set twice: one left
  EXPECT_EQ(g_bIsOneQuadrantActivated, 1);
  // These are the requests of the two settings, p1_ being listed in both and p2_ in the second.
  // Unregistering added none.
  EXPECT_EQ(VEKHostTesting::RedrawCount(p1_), 2);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p2_), 1);
  EXPECT_EQ(VEKHostTesting::RefCount(p1_), 2u);  // the fixture's and the node's
  EXPECT_EQ(VEKHostTesting::RefCount(p2_), 1u);
  EXPECT_EQ(g_WindowRegistry.Size(), 0);
  EXPECT_EQ(ColorPalette.Size(), 0);

  VEKCompassInTreeEnabler::RegisterWindow(b_);
  SetColors(b_, {p3_}, {{10, 10, 10}});
  EXPECT_EQ(ColorPalette.Size(), 54);  // rebuilt by the next colouring
}

TEST_F(QuadrantColoringTest, UnregisteringTheOnlyColouredWindowClearsTheFlag) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  // b_ keeps the registry from becoming empty, so the flag is cleared by the count going from 1 to
  // 0 and not by the end of the last window.
  VEKCompassInTreeEnabler::RegisterWindow(b_);
  SetColors(a_, {p1_}, {{10, 10, 10}});
  VEKCompassInTreeEnabler::UnregisterWindow(a_);
  EXPECT_EQ(g_iActivationCount, 0);
  EXPECT_EQ(g_bIsOneQuadrantActivated, 0);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p1_), 1);
  EXPECT_EQ(VEKHostTesting::RefCount(p1_), 1u);
}

TEST_F(QuadrantColoringTest, WindowWithoutContainerAccessIsColouredAndKeepsItsContainers) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{1, 1, 1}});
  // The window now has two containers while the record still holds the one from the first setting,
  // so a refreshed list can be told from a kept one.
  VEKHostTesting::AddNavigContainer(a_, Make<VEKNavigContainer>("A2"));
  VEKHostTesting::RefuseInterface(a_, IID_VEKIGraphContainerAccess);
  SetColors(a_, {p2_}, {{2, 2, 2}});
  EXPECT_TRUE(RecordOf(a_)->isActive);
  EXPECT_EQ(PositionIn(*RecordOf(a_), p2_), 1);
  // Without the access interface the old container list stays, while the colours and the index are
  // replaced as usual.
  EXPECT_EQ(RecordOf(a_)->containers.Size(), 1);

  VEKHostTesting::AnswerInterface(a_, IID_VEKIGraphContainerAccess);
  SetColors(a_, {p2_}, {{2, 2, 2}});
  // The list is replaced, not added to: one old container plus two fresh ones would give 3.
  EXPECT_EQ(RecordOf(a_)->containers.Size(), 2);
}

// A null pointer in the list gets no entry and no redraw request; the others
// are coloured at their own positions.
TEST_F(QuadrantColoringTest, NullObjectPointersAreSkipped) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  EXPECT_EQ(SetColors(a_, {p1_, nullptr, p3_}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), 0);
  const WindowColoringRecord& record = *RecordOf(a_);
  EXPECT_EQ(IndexSize(record), 2);
  EXPECT_EQ(PositionIn(record, p1_), 1);
  // p3_ is the second entry in the index but keeps position 3, its place in the list. Numbering
  // the entries without the null would give it the colour {2, 2, 2}.
  EXPECT_EQ(PositionIn(record, p3_), 3);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p3_), 1);
}

TEST_F(QuadrantColoringTest, ObjectListedTwiceKeepsItsFirstPosition) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_, p1_}, {{1, 1, 1}, {2, 2, 2}});
  EXPECT_EQ(IndexSize(*RecordOf(a_)), 1);
  // The first listing wins, so p1_ is shown with {1, 1, 1} and the second triple goes unused.
  EXPECT_EQ(PositionIn(*RecordOf(a_), p1_), 1);
  EXPECT_EQ(VEKHostTesting::RefCount(p1_), 2u);  // the refused entry gave its reference back
}

TEST_F(QuadrantColoringTest, HashAndCompareWorkOnImplementationsAndRaiseOnNullHandles) {
  ColoredObjectEntry window, extension, other, nullHandle;
  window.object = a_;
  VEKIPLMCompassTreeUpdate_var adapter = AdapterOf(a_);
  // The adapter is a separate object whose implementation is a_. It stands for the same window
  // reached through another pointer, which must find the same index entry.
  extension.object = adapter.GetPointer();
  other.object = b_;
  ASSERT_EQ(extension.object->GetImpl(0), a_);

  EXPECT_EQ(HashColoredObject(nullptr), 0u);
  EXPECT_EQ(HashColoredObject(&window), HashColoredObject(&extension));
  EXPECT_EQ(HashColoredObject(&window), ColoredObjectKey(a_));
  EXPECT_EQ(CompareColoredObjects(&window, &extension), 0);
  // The comparison tells equal from different and gives no order: 0 is equal, 1 is different.
  EXPECT_EQ(CompareColoredObjects(&window, &other), 1);
  EXPECT_EQ(CompareColoredObjects(&window, nullptr), 0);
  // A null entry pointer is answered with 0 before any handle is looked at, so even the entry with
  // a null handle does not raise here.
  EXPECT_EQ(CompareColoredObjects(nullptr, &nullHandle), 0);
  EXPECT_THROW(HashColoredObject(&nullHandle), VEKNullVarError);
  EXPECT_THROW(CompareColoredObjects(&nullHandle, &window), VEKNullVarError);
  EXPECT_THROW(CompareColoredObjects(&window, &nullHandle), VEKNullVarError);
}

// An index that cannot be allocated fails the setting as a whole: the record
// keeps its colouring. An entry that cannot be allocated leaves its object
// uncoloured and without a redraw request.
TEST_F(QuadrantColoringTest, AllocationFailuresOfIndexAndEntries) {
  VEKCompassInTreeEnabler::RegisterWindow(a_);
  SetColors(a_, {p1_}, {{1, 1, 1}});

  // The argument counts the allocations to come: 1 fails the next one, 2 lets one through and
  // fails the second.
  VEKModuleMemory::FailAllocation(1);  // the index
  SetColors(a_, {p2_}, {{2, 2, 2}});
  EXPECT_TRUE(RecordOf(a_)->isActive);
  EXPECT_EQ(PositionIn(*RecordOf(a_), p1_), 1);
  EXPECT_EQ(Values(RecordOf(a_)->red), (std::vector<int>{1}));
  // The failed setting is not counted, so 1 is still the first colouring.
  EXPECT_EQ(g_iActivationCount, 1);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p2_), 0);

  VEKModuleMemory::FailAllocation(2);  // the index, then the first entry
  SetColors(a_, {p2_, p3_}, {{2, 2, 2}, {3, 3, 3}});
  EXPECT_EQ(IndexSize(*RecordOf(a_)), 1);
  // p3_ keeps its list position 2 although the entry for p2_ is missing, so it still reads its own
  // colour {3, 3, 3}.
  EXPECT_EQ(PositionIn(*RecordOf(a_), p3_), 2);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p2_), 0);
  EXPECT_EQ(VEKHostTesting::RefCount(p2_), 1u);
  EXPECT_EQ(VEKHostTesting::RedrawCount(p3_), 1);
  // A setting that loses an entry still counts as an activation, unlike the one that lost its
  // index.
  EXPECT_EQ(g_iActivationCount, 2);
}

}  // namespace
