// The index by exact colour over a window's icon-name cache: it answers what
// a scan of the cache from position 1 would, at any size, after a failed
// allocation of its own storage, and once its record has emptied the cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColorIconEntry.h"
#include "CompassTreeFixture.h"
#include "IconNameCacheIndex.h"

namespace {

// A cache list the test owns with its index, appended to as a record does.
class CacheList {
public:
  ~CacheList() {
    for (int i = 1; i <= list.Size(); ++i) delete static_cast<ColorIconEntry*>(list[i]);
  }
  void Add(int r, int g, int b) { Append(new ColorIconEntry(r, g, b, "n")); }
  void AddEmpty() { Append(nullptr); }
  // The position Find gives; FindEntry must give the entry there.
  int Find(int r, int g, int b) const {
    const int position = index.Find(list, r, g, b);
    const void* entry = position == -1 ? nullptr : list[position];
    EXPECT_EQ(index.FindEntry(list, r, g, b), entry) << r << " " << g << " " << b;
    return position;
  }
  VEKRawCollPV list;
  IconNameCacheIndex index;

private:
  void Append(ColorIconEntry* entry) {
    list.Append(entry);
    index.Follow(list);
  }
};

// Colour i of a run of distinct colours, spread over all three channels.
Rgb Nth(int i) { return {i % 256, (i / 256) % 256, i / 65536}; }

TEST(IconNameCacheIndexTest, FindsEveryPositionAmongManyColours) {
  CacheList cache;
  constexpr int kColours = 100000;
  for (int i = 0; i < kColours; ++i) cache.Add(Nth(i)[0], Nth(i)[1], Nth(i)[2]);
  for (int i : {0, 1, 255, 256, 65535, 65536, kColours - 1})
    EXPECT_EQ(cache.Find(Nth(i)[0], Nth(i)[1], Nth(i)[2]), i + 1) << i;
  EXPECT_EQ(cache.index.IndexedPositions(), kColours);
  EXPECT_EQ(cache.Find(7, 7, 255), -1);
  EXPECT_EQ(cache.Find(-1, 0, 0), -1);  // channels are plain ints
  // At most half the slots are taken, so misses stay short.
  EXPECT_GE(cache.index.SlotCount(), 2u * kColours);
}

// Each growth initialises every slot of the new storage (a test build fills
// new storage with a pattern that reads as taken): the slots taken are
// exactly the colours indexed, and each is where its lookup finds it.
TEST(IconNameCacheIndexTest, EveryGrowthStartsFromFreeSlots) {
  CacheList cache;
  for (int i = 0; i < 300; ++i) {
    cache.Add(Nth(i)[0], Nth(i)[1], Nth(i)[2]);
    ASSERT_TRUE(cache.index.Consistent()) << "after colour " << i << ", " << cache.index.SlotCount() << " slots";
  }
  for (int i = 0; i < 300; ++i) ASSERT_EQ(cache.Find(Nth(i)[0], Nth(i)[1], Nth(i)[2]), i + 1) << i;
}

// The answers of a scan from 1: empty positions passed over, the first of two
// equal colours.
TEST(IconNameCacheIndexTest, AnswersAsAScanFromTheFirstPosition) {
  CacheList cache;
  cache.AddEmpty();
  cache.Add(1, 2, 3);
  cache.Add(1, 2, 3);
  EXPECT_EQ(cache.Find(1, 2, 3), 2);
  cache.Add(3, 2, 1);
  EXPECT_EQ(cache.Find(3, 2, 1), 4);
  EXPECT_EQ(cache.Find(2, 2, 2), -1);
}

// Storage that cannot be had leaves the colours unindexed, not unfound; the
// next append indexes them. (Each Add allocates its entry first, then the
// index's storage when it grows.)
TEST(IconNameCacheIndexTest, StorageThatCannotBeGrownIsScannedInstead) {
  CacheList cache;
  VEKModuleMemory::FailAllocation(2);
  cache.Add(0, 0, 0);
  EXPECT_EQ(cache.index.IndexedPositions(), 0);
  EXPECT_EQ(cache.Find(0, 0, 0), 1);
  for (int i = 1; i < 8; ++i) cache.Add(i, i, i);
  EXPECT_EQ(cache.index.IndexedPositions(), 8);
  for (int twice = 0; twice < 2; ++twice) {  // the growth the ninth colour needs
    VEKModuleMemory::FailAllocation(2);
    cache.Add(8, 8, 8);
  }
  EXPECT_EQ(cache.index.IndexedPositions(), 8);
  EXPECT_EQ(cache.Find(8, 8, 8), 9);
  EXPECT_EQ(cache.Find(7, 7, 7), 8);
  EXPECT_EQ(cache.Find(9, 9, 9), -1);
  cache.Add(9, 9, 9);
  EXPECT_EQ(cache.index.IndexedPositions(), 11);
  EXPECT_EQ(cache.Find(8, 8, 8), 9);
  EXPECT_EQ(cache.Find(9, 9, 9), 11);
  VEKModuleMemory::FailAllocation(0);
}

class IconNameIndexOfRecordTest : public CompassTreeTest {};

// Through the display path: a window with many distinct colours caches each
// once, finds each again, and its reset empties cache and index alike.
TEST_F(IconNameIndexOfRecordTest, DisplaysCacheEachColourOnceAndResetEmptiesTheIndex) {
  VEKFrmWindow* window = MakeWindow("A");
  VEKCompassInTreeEnabler::RegisterWindow(window);
  constexpr int kObjects = 300;
  std::vector<VEKPLMComponent*> objects;
  VEKListPtrVEKBaseUnknown list;
  VEKRawCollint red, green, blue, t;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(MakeComponent("p", false));
    list.Append(objects.back());
    red.Append(i);
    green.Append(i % 7);
    blue.Append(0);
    t.Append(0);
  }
  AdapterOf(window)->SetTreeRGBTForQuadrant(&list, red, green, blue, t);
  std::vector<VEKGraphNode*> nodes;
  for (VEKPLMComponent* object : objects) nodes.push_back(MakeNode(window, object));
  for (int pass = 0; pass < 2; ++pass)
    for (VEKGraphNode* node : nodes) Display(node);
  const WindowColoringRecord& record = *RecordOf(window);
  ASSERT_EQ(record.iconNameCache.Size(), kObjects);
  const auto* last = static_cast<const ColorIconEntry*>(record.iconNameCache[kObjects]);
  EXPECT_EQ((Rgb{last->r, last->g, last->b}), (Rgb{kObjects - 1, (kObjects - 1) % 7, 0}));
  EXPECT_EQ(nodes.back()->GetNodePixmap().Str(), last->iconName.Str());
  EXPECT_EQ(record.iconNameCache.Index().IndexedPositions(), kObjects);

  ResetColors(window);
  EXPECT_EQ(record.iconNameCache.Index().IndexedPositions(), 0);
  EXPECT_EQ(record.iconNameCache.Index().SlotCount(), 0u);
  AdapterOf(window)->SetTreeRGBTForQuadrant(&list, red, green, blue, t);
  Display(nodes[0]);
  // The colour was indexed when it was cached: showing it again takes
  // nothing from the module's heap.
  const auto allocations = VEKModuleMemory::g_i64Allocations;
  Display(nodes[0]);
  EXPECT_EQ(VEKModuleMemory::g_i64Allocations, allocations);
  EXPECT_EQ(record.iconNameCache.Size(), 1);
}

// The record's lookup: the cache's own name on a hit, E_FAIL and the output
// untouched on a miss.
const VEKUnicodeString* Cached(const WindowColoringRecord& record, int r, int g, int b) {
  const VEKUnicodeString* name = nullptr;
  const HRESULT hr = record.FindCachedIconName(r, g, b, name);
  EXPECT_EQ(hr == S_OK, name != nullptr);
  EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;
  return name;
}

// A cache emptied by its record and filled again with other colours, one of
// them at a position that held another colour before: every colour is found
// at its new position, and none of the old ones.
TEST_F(IconNameIndexOfRecordTest, ACacheEmptiedAndRefilledFindsItsNewColours) {
  WindowColoringRecord record;
  for (int i = 0; i < 3; ++i) record.CacheIconName(new ColorIconEntry(9, 9, i, "old"));
  ASSERT_NE(Cached(record, 9, 9, 2), nullptr);
  record.ClearIconNameCache();
  for (int i = 0; i < 5; ++i) record.CacheIconName(new ColorIconEntry(8, 8, i, ("new " + std::to_string(i)).c_str()));
  for (int i = 0; i < 5; ++i) {
    const VEKUnicodeString* name = Cached(record, 8, 8, i);
    ASSERT_NE(name, nullptr) << i;
    EXPECT_EQ(name->Str(), "new " + std::to_string(i));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Cached(record, 9, 9, i), nullptr) << i;
  record.ClearIconNameCache();
}

}  // namespace
