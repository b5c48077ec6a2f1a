// Handles that hold references, and the null-handle error.
#include <utility>

#include "VEKObjectModel.h"

// A handle owns one reference on its component or is null; copying and pointer assignment add a
// reference, and destruction releases it.
void ThrowErrorNullVar() { throw VEKNullVarError(); }

VEKBaseUnknown_var::VEKBaseUnknown_var(VEKBaseUnknown* p) : p_(p) {
  if (p_) p_->AddRef();
}
VEKBaseUnknown_var::VEKBaseUnknown_var(const VEKBaseUnknown_var& other) : p_(other.p_) {
  if (p_) p_->AddRef();
}
VEKBaseUnknown_var::~VEKBaseUnknown_var() {
  if (p_) {
    VEKBaseUnknown* p = p_;
    p_ = nullptr;
    p->Release();
  }
}
VEKBaseUnknown_var& VEKBaseUnknown_var::operator=(const VEKBaseUnknown_var& other) {
  if (this != &other) *this = other.p_;
  return *this;
}
VEKBaseUnknown_var& VEKBaseUnknown_var::operator=(VEKBaseUnknown_var&& other) noexcept {
  // The old reference moves to other, which releases it later.
  std::swap(p_, other.p_);
  return *this;
}
VEKBaseUnknown_var& VEKBaseUnknown_var::operator=(VEKBaseUnknown* p) {
  // Adding first keeps self-assignment alive: a count of 1 goes to 2 and back, never to 0.
  if (p) p->AddRef();
  VEKBaseUnknown* old = p_;
  p_ = p;
  if (old) old->Release();
  return *this;
}
VEKBaseUnknown_var VEKBaseUnknown_var::Adopt(VEKBaseUnknown* p) noexcept {
  VEKBaseUnknown_var h;
  // Takes over the caller's reference, so a count of 1 stays 1.
  h.p_ = p;
  return h;
}
VEKBaseUnknown* VEKBaseUnknown_var::Detach() noexcept {
  VEKBaseUnknown* p = p_;
  p_ = nullptr;
  return p;
}
// An extension equals the object it extends; two nulls are equal.
int VEKBaseUnknown_var::operator==(VEKBaseUnknown* other) const { return VEKSameIdentity(p_, other) ? 1 : 0; }
VEKBaseUnknown* VEKBaseUnknown_var::operator->() const {
  if (!p_) ::ThrowErrorNullVar();
  return p_;
}
