/*
 * Keys a host hash table by component and frees its records on request.
 */
#include "LockCacheTable.h"

#include "LockCacheEntry.h"

LockCacheTable::LockCacheTable() : hashTable(HashLockCacheEntry, CompareLockCacheEntries, 1000) {}

LockCacheTable::~LockCacheTable() = default;

void LockCacheTable::EmptyLockCacheTable() {
  int first = 1;
  int second = 0;
  while (auto* record = static_cast<LockCacheEntry*>(hashTable.Next(first, second))) {
    record->Clear();
    delete record;
  }
  // Until this runs, the table still points at freed records.
  hashTable.RemoveAll();
}
