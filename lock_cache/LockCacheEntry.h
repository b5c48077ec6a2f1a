// One record of the lock-status cache, and the key by which the cache's hash
// table finds records: the PLM identity when both records know it, the
// implementation object otherwise.
#pragma once

#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"
#include "VEKPLMServices.h"
#include "VEKStrings.h"

struct LockCacheEntry {
  VEK_MODULE_HEAP

  // Holds a reference on component (which may be null) and on the PLM
  // identificator it yields; copies user only when status is "true". A host
  // call that raises on the way gives back what was taken.
  LockCacheEntry(VEKBaseUnknown* component, const VEKUnicodeString& user, const VEKUnicodeString& status);
  // Gives back whatever Clear has not yet given back.
  ~LockCacheEntry() { Clear(); }
  LockCacheEntry(const LockCacheEntry&) = delete;
  LockCacheEntry() = default;  // empty; the others complete one in their body
  LockCacheEntry& operator=(const LockCacheEntry&) = delete;

  // Releases the identificator and the component and frees the user text.
  // Clearing a cleared record does nothing.
  void Clear();

  VEKBaseUnknown* component = nullptr;               // the implementation object
  VEKIAdpPLMIdentificator* identificator = nullptr;  // null when none could be had
  VEKUnicodeString* user = nullptr;                  // set exactly for a locked component
};

// Equal for records that compare equal: the identificator's Hash(), else the
// component's address (low 32 bits). A null record hashes to 0.
unsigned int HashLockCacheEntry(const void* entry);
// 0 when both records stand for the same component; null records sort first.
int CompareLockCacheEntries(const void* a, const void* b);
