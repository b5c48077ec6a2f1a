#include "LockCacheEntry.h"

#include <cstdint>

namespace {
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
}  // namespace

// Delegating first makes the record whole before anything is taken: when a
// host call raises in the body, the destructor gives back what was taken.
LockCacheEntry::LockCacheEntry(VEKBaseUnknown* component_, const VEKUnicodeString& user_,
                               const VEKUnicodeString& status)
    : LockCacheEntry() {
  if (component_) {
    component_->AddRef();
    component = component_;
    identificator = LockCacheIdentificatorOf(component);
  }
  // A failed copy leaves the record without a user; the writer does not keep such a record.
  if (status.Compare(HeldLockStatusTexts().locked)) user = VEKModuleMemory::New<VEKUnicodeString>(user_);
}

unsigned int HashLockCacheEntry(const void* entry) {
  if (!entry) return 0;
  const auto* record = static_cast<const LockCacheEntry*>(entry);
  if (record->identificator) return record->identificator->Hash();
  return static_cast<unsigned int>(Address(record->component));
}

int CompareLockCacheEntries(const void* a, const void* b) {
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  const auto* left = static_cast<const LockCacheEntry*>(a);
  const auto* right = static_cast<const LockCacheEntry*>(b);
  if (left->identificator && right->identificator) {
    unsigned char same = 0;
    left->identificator->IsSame(right->identificator, same);
    if (same) return 0;
    return Address(left->identificator) < Address(right->identificator) ? -1 : 1;
  }
  if (left->component == right->component) return 0;
  return Address(left->component) < Address(right->component) ? -1 : 1;
}
