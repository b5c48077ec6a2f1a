// The index by exact colour over a window's icon-name cache: it answers what
// a scan of the cache from position 1 would, at any size, after a failed
// allocation of its own storage, and once the cache has been emptied.
#include <gtest/gtest.h>

#include <vector>

#include "ColorIconEntry.h"
#include "CompassTreeFixture.h"
#include "IconNameCacheIndex.h"

namespace {

// A cache list the test owns, as a record holds one.
class CacheList {
public:
  ~CacheList() { Clear(); }
  void Add(int r, int g, int b) { list.Append(new ColorIconEntry(r, g, b, "n")); }
  void AddEmpty() { list.Append(nullptr); }
  void Clear() {
    for (int i = 1; i <= list.Size(); ++i) delete static_cast<ColorIconEntry*>(list[i]);
    list.RemoveAll();
  }
  VEKRawCollPV list;
};

// Colour i of a run of distinct colours, spread over all three channels.
Rgb Nth(int i) { return {i % 256, (i / 256) % 256, i / 65536}; }

TEST(IconNameCacheIndexTest, FindsEveryPositionAmongManyColours) {
  CacheList cache;
  IconNameCacheIndex index;
  constexpr int kColours = 100000;
  for (int i = 0; i < kColours; ++i) cache.Add(Nth(i)[0], Nth(i)[1], Nth(i)[2]);
  for (int i : {0, 1, 255, 256, 65535, 65536, kColours - 1})
    EXPECT_EQ(index.Find(cache.list, Nth(i)[0], Nth(i)[1], Nth(i)[2]), i + 1) << i;
  EXPECT_EQ(index.IndexedPositions(), kColours);
  EXPECT_EQ(index.Find(cache.list, 7, 7, 255), -1);
  EXPECT_EQ(index.Find(cache.list, -1, 0, 0), -1);  // channels are plain ints
  // At most half the slots are taken, so misses stay short.
  EXPECT_GE(index.SlotCount(), 2u * kColours);
}

// The answers of a scan from 1: empty positions passed over, the first of two
// equal colours, positions appended after the last lookup.
TEST(IconNameCacheIndexTest, AnswersAsAScanFromTheFirstPosition) {
  CacheList cache;
  IconNameCacheIndex index;
  cache.AddEmpty();
  cache.Add(1, 2, 3);
  cache.Add(1, 2, 3);
  EXPECT_EQ(index.Find(cache.list, 1, 2, 3), 2);
  cache.Add(3, 2, 1);
  EXPECT_EQ(index.Find(cache.list, 3, 2, 1), 4);
  EXPECT_EQ(index.Find(cache.list, 2, 2, 2), -1);
}

// Storage that cannot be had leaves the colours unindexed, not unfound; the
// next lookup indexes them.
TEST(IconNameCacheIndexTest, StorageThatCannotBeGrownIsScannedInstead) {
  CacheList cache;
  IconNameCacheIndex index;
  for (int i = 0; i < 5; ++i) cache.Add(i, i, i);
  VEKModuleMemory::FailAllocation(1);
  EXPECT_EQ(index.Find(cache.list, 4, 4, 4), 5);
  EXPECT_EQ(index.IndexedPositions(), 0);
  for (int i = 5; i < 40; ++i) cache.Add(i, i, i);  // past the first table's room
  EXPECT_EQ(index.Find(cache.list, 0, 0, 0), 1);
  const int indexed = index.IndexedPositions();
  EXPECT_EQ(indexed, 40);
  VEKModuleMemory::FailAllocation(1);  // the growth this colour needs
  for (int i = 40; i < 100; ++i) cache.Add(i, i, i);
  EXPECT_EQ(index.Find(cache.list, 99, 99, 99), 100);
  EXPECT_EQ(index.Find(cache.list, 39, 39, 39), 40);
  EXPECT_EQ(index.IndexedPositions(), 100);
  VEKModuleMemory::FailAllocation(0);
}

TEST(IconNameCacheIndexTest, AnEmptiedListIsIndexedAfresh) {
  CacheList cache;
  IconNameCacheIndex index;
  cache.Add(9, 9, 9);
  EXPECT_EQ(index.Find(cache.list, 9, 9, 9), 1);
  cache.Clear();
  cache.Add(8, 8, 8);  // the same size, another colour at position 1
  EXPECT_EQ(index.Find(cache.list, 9, 9, 9), -1);
  EXPECT_EQ(index.Find(cache.list, 8, 8, 8), 1);
  cache.Clear();
  EXPECT_EQ(index.Find(cache.list, 8, 8, 8), -1);  // shrunk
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
  EXPECT_EQ(record.iconNameIndex.IndexedPositions(), kObjects);

  ResetColors(window);
  EXPECT_EQ(record.iconNameIndex.IndexedPositions(), 0);
  EXPECT_EQ(record.iconNameIndex.SlotCount(), 0u);
  AdapterOf(window)->SetTreeRGBTForQuadrant(&list, red, green, blue, t);
  Display(nodes[0]);
  Display(nodes[0]);
  EXPECT_EQ(record.iconNameCache.Size(), 1);
}

}  // namespace
