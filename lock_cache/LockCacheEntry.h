// One record of the lock-status cache, and the key by which the cache's hash
// table finds records: the PLM identity when both records know it, the
// implementation object otherwise.
#pragma once

#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"
#include "VEKPLMServices.h"
#include "VEKStrings.h"

// The texts of a status: "true", "false" and the empty text, made on first
// use and held for the life of the process (made at load they would run host
// code then). Inline: the read takes them every time.
struct LockStatusTexts {
  VEKUnicodeString locked;
  VEKUnicodeString unlocked;
  VEKUnicodeString empty;
};
inline const LockStatusTexts& HeldLockStatusTexts() {
  static const LockStatusTexts texts{VEKUnicodeString("true"), VEKUnicodeString("false"), VEKUnicodeString()};
  return texts;
}

// The component's PLM identificator with a reference, asked first of the
// component itself, then through its PLM component interface (held by a
// handle while it is asked); null when it has none.
inline VEKIAdpPLMIdentificator* LockCacheIdentificatorOf(VEKBaseUnknown* component) {
  void* out = nullptr;
  if (component->QueryInterface(IID_VEKIAdpPLMIdentificator, &out) >= 0)
    return static_cast<VEKIAdpPLMIdentificator*>(out);
  out = nullptr;
  if (component->QueryInterface(IID_VEKIPLMComponent, &out) < 0 || !out) return nullptr;
  const VEKTypedVar<VEKIPLMComponent> plmComponent =
      VEKTypedVar<VEKIPLMComponent>::Adopt(static_cast<VEKIPLMComponent*>(out));
  VEKIAdpPLMIdentificator* identificator = nullptr;
  plmComponent.GetPointer()->GetIdentificator(identificator);  // null when it has none
  return identificator;
}

struct LockCacheEntry {
  VEK_MODULE_HEAP

  // Holds a reference on component (which may be null) and on the PLM
  // identificator it yields; copies user only when status is "true". A host
  // call that raises on the way gives back what was taken.
  LockCacheEntry(VEKBaseUnknown* component, const VEKUnicodeString& user, const VEKUnicodeString& status);
  // The probe that a read or a write looks a component up with: made as a
  // record of the empty user and status (the reference, the identificator,
  // the status compared with "true"), so it never holds a user, without the
  // two texts to build. Inline, and always inlined: a read makes one every
  // time.
  struct Probe {};
  [[gnu::always_inline]] LockCacheEntry(Probe, VEKBaseUnknown* component_) : LockCacheEntry() {
    if (component_) {
      component_->AddRef();
      component = component_;
      identificator = LockCacheIdentificatorOf(component);
    }
    // The empty status is never "true": the probe is left without a user.
    const LockStatusTexts& texts = HeldLockStatusTexts();
    if (texts.empty.Compare(texts.locked)) user = VEKModuleMemory::New<VEKUnicodeString>(texts.empty);
  }
  // Gives back whatever Clear has not yet given back.
  ~LockCacheEntry() { Clear(); }
  LockCacheEntry(const LockCacheEntry&) = delete;
  LockCacheEntry() = default;  // empty; the others complete one in their body
  LockCacheEntry& operator=(const LockCacheEntry&) = delete;

  // Releases the identificator and the component and frees the user text.
  // Clearing a cleared record does nothing. (Inline: a read's probe is
  // cleared every time.)
  void Clear() {
    if (identificator) {
      VEKIAdpPLMIdentificator* held = identificator;
      identificator = nullptr;
      held->Release();
    }
    if (component) {
      VEKBaseUnknown* held = component;
      component = nullptr;
      held->Release();
    }
    if (user) {
      VEKModuleMemory::Delete(user);
      user = nullptr;
    }
  }

  VEKBaseUnknown* component = nullptr;               // the implementation object
  VEKIAdpPLMIdentificator* identificator = nullptr;  // null when none could be had
  VEKUnicodeString* user = nullptr;                  // set exactly for a locked component
};

// The key, as the cache's hash table uses it: it looks a record up among
// those of the probe's hash, by the compare function.
//
// The hash: the identificator's Hash() when the record has one, else the
// component's address (low 32 bits). A null record hashes to 0.
unsigned int HashLockCacheEntry(const void* entry);
// 0 when both records stand for the same component: by IsSame when both have
// an identificator, else by the component's address. Null records sort first.
//
// Records that compare equal hash equally only when both have an
// identificator (the host's Hash() agreeing with IsSame) or neither has one.
// A record of a component with its identificator and one of the same
// component without it (the identificator could not be had that time)
// compare equal but hash apart, so the table does not find the one from the
// other. The cache relies on a component yielding its identificator at every
// write and read or at none.
int CompareLockCacheEntries(const void* a, const void* b);
