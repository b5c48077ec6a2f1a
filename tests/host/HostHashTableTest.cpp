// VEKHashTable: insertion, lookups, both walks and their order, removal during a walk, growth.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "VEKCollections.h"
#include "VEKHostTesting.h"

namespace {

struct Item {
  unsigned int key;
};

unsigned int SpreadHash(const void* e) { return static_cast<const Item*>(e)->key * 2654435761u; }
unsigned int FewHashes(const void* e) { return static_cast<const Item*>(e)->key % 3; }
unsigned int OneHash(const void*) { return 7; }
int CompareKeys(const void* a, const void* b) {
  return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

std::vector<std::unique_ptr<Item>> MakeItems(unsigned int n) {
  std::vector<std::unique_ptr<Item>> items;
  for (unsigned int k = 0; k < n; ++k) items.push_back(std::make_unique<Item>(Item{k}));
  return items;
}

TEST(HashTable, InsertRefusesNullAndDuplicatesAndLookupsFindTheHeldElement) {
  VEKHashTable table(SpreadHash, CompareKeys, 4);
  Item a{1}, b{2}, equalToA{1};
  EXPECT_EQ(table.Insert(nullptr), 0);
  EXPECT_NE(table.Insert(&a), 0);
  EXPECT_NE(table.Insert(&b), 0);
  EXPECT_EQ(table.Insert(&a), 0);
  EXPECT_EQ(table.Insert(&equalToA), 0);
  EXPECT_EQ(table.Size(), 2);

  EXPECT_EQ(table.Locate(&equalToA), &a);  // the held one, found by equality
  Item absent{3};
  EXPECT_EQ(table.Locate(&absent), nullptr);
  EXPECT_EQ(table.Locate(nullptr), nullptr);
  EXPECT_EQ(table.KeyLocate(SpreadHash(&b)), &b);
  EXPECT_EQ(table.KeyLocate(SpreadHash(&absent)), nullptr);

  EXPECT_EQ(table.Remove(&equalToA), &a);
  EXPECT_EQ(table.Remove(&a), nullptr);
  EXPECT_EQ(table.Locate(&a), nullptr);
  EXPECT_EQ(table.Size(), 1);
  table.RemoveAll();
  EXPECT_EQ(table.Size(), 0);
  EXPECT_EQ(table.Next(nullptr), nullptr);
  EXPECT_NE(table.Insert(&a), 0);  // usable again
}

TEST(HashTable, KeyLocateAmongCollidingHashesGivesAnElementOfThatHash) {
  VEKHashTable table(FewHashes, CompareKeys, 0);
  auto items = MakeItems(30);
  for (auto& item : items) table.Insert(item.get());
  for (unsigned int key = 0; key < 3; ++key) {
    auto* found = static_cast<Item*>(table.KeyLocate(key));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key % 3, key);
  }
  EXPECT_EQ(table.KeyLocate(3), nullptr);
}

// Every walk must reach each held element exactly once.
struct WalkCase {
  const char* name;
  VEKHashTable::PFHash hash;
  unsigned int count;
  int removeEvery;  // remove each element the walk gives whose rank is a multiple (0: none)
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class HashTableWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(HashTableWalk, PreviousElementWalkReachesEachOnce) {
  const WalkCase& c = GetParam();
  VEKHashTable table(c.hash, CompareKeys, 8);
  auto items = MakeItems(c.count);
  for (auto& item : items) ASSERT_NE(table.Insert(item.get()), 0);
  std::map<const void*, int> seen;
  for (void* e = table.Next(nullptr); e; e = table.Next(e)) ++seen[e];
  EXPECT_EQ(seen.size(), c.count);
  for (const auto& [element, times] : seen) EXPECT_EQ(times, 1);
}

TEST_P(HashTableWalk, CursorWalkSurvivesRemovalOfTheElementItGave) {
  const WalkCase& c = GetParam();
  VEKHashTable table(c.hash, CompareKeys, 8);
  auto items = MakeItems(c.count);
  for (auto& item : items) ASSERT_NE(table.Insert(item.get()), 0);

  std::map<const void*, int> seen;
  std::vector<Item*> kept;
  int first = 1, second = 0, rank = 0;
  while (void* e = table.Next(first, second)) {
    ++seen[e];
    if (c.removeEvery && rank++ % c.removeEvery == 0)
      EXPECT_EQ(table.Remove(e), e);
    else
      kept.push_back(static_cast<Item*>(e));
  }
  EXPECT_EQ(seen.size(), c.count);
  for (const auto& [element, times] : seen) EXPECT_EQ(times, 1);
  // What was kept is still found through its probe chain, past the removed slots.
  EXPECT_EQ(table.Size(), static_cast<int>(kept.size()));
  for (Item* item : kept) {
    Item equal{item->key};
    EXPECT_EQ(table.Locate(&equal), item);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HashTableWalk,
    ::testing::Values(WalkCase{"RemoveAll", SpreadHash, 100, 1}, WalkCase{"RemoveEveryOther", SpreadHash, 100, 2},
                      WalkCase{"RemoveNone", SpreadHash, 100, 0}, WalkCase{"CollidingRemoveAll", OneHash, 40, 1},
                      WalkCase{"CollidingRemoveEveryOther", OneHash, 40, 2},
                      WalkCase{"FewHashesRemoveEveryThird", FewHashes, 60, 3}, WalkCase{"Empty", SpreadHash, 0, 1}),
    [](const ::testing::TestParamInfo<WalkCase>& row) { return std::string(row.param.name); });

TEST(HashTable, GrowsPastItsInitialSizeAndFindsEveryElement) {
  VEKHashTable table(SpreadHash, CompareKeys, 1000);
  constexpr unsigned int kCount = 100000;
  auto items = MakeItems(kCount);
  for (auto& item : items) ASSERT_NE(table.Insert(item.get()), 0);
  EXPECT_EQ(table.Size(), static_cast<int>(kCount));
  for (unsigned int k = 0; k < kCount; ++k) {
    Item probe{k};
    ASSERT_EQ(table.Locate(&probe), items[k].get()) << k;
  }
  Item beyond{kCount};
  EXPECT_EQ(table.Locate(&beyond), nullptr);
}

// A table made for n elements takes n without growing (growth would be an
// allocation the caller's sizing was meant to avoid), and one more makes it grow.
TEST(HashTable, InitialSizeIsTakenWithoutGrowing) {
  for (unsigned int n : {1u, 12u, 13u, 1000u, 4099u}) {
    VEKHashTable table(SpreadHash, CompareKeys, static_cast<int>(n));
    const std::size_t slots = VEKHostTesting::SlotCount(&table);
    auto items = MakeItems(n + 1);
    for (unsigned int k = 0; k < n; ++k) ASSERT_NE(table.Insert(items[k].get()), 0);
    EXPECT_EQ(VEKHostTesting::SlotCount(&table), slots) << n;
    ASSERT_NE(table.Insert(items[n].get()), 0);
    if (n >= 1000) {  // small tables have spare minimum slots
      EXPECT_GT(VEKHostTesting::SlotCount(&table), slots) << n;
    }
  }
}

// Removed slots are not free slots: a table that is filled and emptied over
// and over must still find an end to every probe.
TEST(HashTable, ChurnOfInsertAndRemoveKeepsLookupsEnding) {
  VEKHashTable table(SpreadHash, CompareKeys, 0);
  auto items = MakeItems(5000);
  Item resident{99999};
  ASSERT_NE(table.Insert(&resident), 0);
  for (auto& item : items) {
    ASSERT_NE(table.Insert(item.get()), 0);
    ASSERT_EQ(table.Remove(item.get()), item.get());
  }
  Item absent{123456};
  EXPECT_EQ(table.Locate(&absent), nullptr);
  EXPECT_EQ(table.Locate(&resident), &resident);
  EXPECT_LE(VEKHostTesting::SlotCount(&table), 64u);
}

// Both walks follow the order of insertion, through growth and removals, so
// that a walk over a large table visits the elements in the order they were
// made (a hash-ordered walk touches them at random).
TEST(HashTable, WalksFollowTheOrderOfInsertion) {
  VEKHashTable table(SpreadHash, CompareKeys, 2);
  auto items = MakeItems(50);  // grows several times
  for (auto& item : items) table.Insert(item.get());
  for (unsigned int k = 0; k < 50; k += 3) table.Remove(items[k].get());
  Item late{1000};
  table.Insert(&late);
  std::vector<unsigned int> expected;
  for (unsigned int k = 0; k < 50; ++k)
    if (k % 3 != 0) expected.push_back(k);
  expected.push_back(1000);

  std::vector<unsigned int> byPrevious, byCursor;
  for (void* e = table.Next(nullptr); e; e = table.Next(e)) byPrevious.push_back(static_cast<Item*>(e)->key);
  int first = 1, second = 0;
  while (void* e = table.Next(first, second)) byCursor.push_back(static_cast<Item*>(e)->key);
  EXPECT_EQ(byPrevious, expected);
  EXPECT_EQ(byCursor, expected);
  EXPECT_EQ(second, static_cast<int>(expected.size()));
}

}  // namespace
