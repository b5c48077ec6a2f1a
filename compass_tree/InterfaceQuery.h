// Queries on the display path, which the host runs for every node it draws.
#pragma once

#include "VEKObjectModel.h"

// A handle on interface I of component, queried with the interface's own
// identifier (the handle's constructor asks I::ClassId() for it first, a call
// out of the module each time); null when the component is null or does not
// answer I. The out pointer is null before the query.
template <class I>
VEKTypedVar<I> QueryInterfaceOf(VEKBaseUnknown* component, const IID& iid) {
  if (!component) return VEKTypedVar<I>();
  void* out = nullptr;
  if (component->QueryInterface(iid, &out) < 0) return VEKTypedVar<I>();
  return VEKTypedVar<I>::Adopt(static_cast<I*>(out));
}

// The one reference a host call handed over, given back when the scope ends
// (also when a later host call raises).
class HandedReference {
public:
  explicit HandedReference(VEKBaseUnknown* component) noexcept : component_(component) {}
  ~HandedReference() {
    if (component_) component_->Release();
  }
  HandedReference(const HandedReference&) = delete;
  HandedReference& operator=(const HandedReference&) = delete;
  VEKBaseUnknown* get() const noexcept { return component_; }

private:
  VEKBaseUnknown* component_;
};
