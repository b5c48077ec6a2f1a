// The lock-status cache's table: a host hash table of record pointers. The
// table does not own the records; EmptyLockCacheTable frees them.
#pragma once

#include "VEKCollections.h"
#include "VEKModuleMemory.h"

class LockCacheTable {
public:
  VEK_MODULE_HEAP

  LockCacheTable();
  // Destroys hashTable only: the records it still holds are not freed.
  virtual ~LockCacheTable();
  LockCacheTable(const LockCacheTable&) = delete;
  LockCacheTable& operator=(const LockCacheTable&) = delete;

  // Clears and frees every record, then empties hashTable.
  void EmptyLockCacheTable();

  VEKHashTable hashTable;
};
