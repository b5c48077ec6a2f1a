// Counted components: references, queries, identity.
#include <string>

#include "VEKHostInternal.h"
#include "VEKObjectModel.h"

const IID IID_VEKBaseUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_VEKBaseUnknown = {0x8BF1A5E0, 0x2C1B, 0x4D0E, {0x9A, 0x51, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01}};

VEKBaseUnknown::VEKBaseUnknown() { ++VEKHostState::liveComponents; }

VEKBaseUnknown::VEKBaseUnknown(const VEKBaseUnknown& other) : lateType_(other.lateType_) {
  ++VEKHostState::liveComponents;
}

VEKBaseUnknown& VEKBaseUnknown::operator=(const VEKBaseUnknown& other) {
  if (this != &other) lateType_ = other.lateType_;
  return *this;
}

VEKBaseUnknown::~VEKBaseUnknown() {
  // Destroyed through its last Release (count 0), or as a plain object that
  // was never shared (count 1).
  if (refCount_ > 1)
    VEKHostState::Fault("a component destroyed while " + std::to_string(refCount_ - 1) +
                        " other reference(s) on it remain");
  --VEKHostState::liveComponents;
  if (VEKHostState::componentResultsChosen) VEKHostState::ForgetChosenResults(this);
  if (impl_) {
    VEKBaseUnknown* impl = impl_;
    impl_ = nullptr;
    impl->Release();
  }
}

void VEKHostState::CheckOutArrivesNull(const void* out, const char* call) {
  if (out) Fault(std::string(call) + ": the out pointer is not null when the query arrives");
}

namespace {
int queryDepth = 0;  // QueryInterface implementations being run
}
VEKHostState::QueryArrival::QueryArrival(void* const* out, const char* call) {
  if (queryDepth++ == 0 && out) CheckOutArrivesNull(*out, call);
}
VEKHostState::QueryArrival::~QueryArrival() { --queryDepth; }

// Most queries ask a component for an interface its own class implements,
// outside any other query and while no test counts host calls: answered from
// the class's table of identifiers without the bookkeeping of the full path.
// Everything else (a null or non-null out pointer, counted calls, extensions,
// queries within queries) takes the full path with all its checks.
HRESULT VEKBaseUnknown::QueryInterface(const IID& iid, void** out) {
  if (!g_vekCountHostCalls && !VEKHostState::componentResultsChosen && queryDepth == 0 && out && !*out) {
    // The metaclass is asked for once a query, on either path.
    VEKMetaClass* meta = GetMetaObject();
    if (meta && meta->Describes(iid)) {
      AddRef();
      *out = this;
      return S_OK;
    }
    // Nor an interface that no extension offers, of an object that extends
    // nothing: the answer is no, and the out pointer stays as it was.
    if (meta && !(iid == IID_VEKBaseUnknown) && !VEKHostState::MayBeExtended(iid) && GetImpl(0) == this)
      return E_NOINTERFACE;
    return FullQueryInterface(iid, out, meta, true);
  }
  return VEKHostState::ChosenQueryResult(this, iid, out, FullQueryInterface(iid, out, nullptr, false));
}

HRESULT VEKBaseUnknown::FullQueryInterface(const IID& iid, void** out, VEKMetaClass* given, bool asked) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKHostState::QueryArrival arrival(out, "QueryInterface");
  if (!out) return E_POINTER;
  // A metaclass that could not be made (out of memory) describes nothing.
  VEKMetaClass* meta = asked ? given : GetMetaObject();
  if (iid == IID_VEKBaseUnknown || (meta && meta->Describes(iid))) {
    AddRef();
    *out = this;
    return S_OK;
  }
  VEKBaseUnknown* impl = GetImpl(0);
  if (const VEKExtensionFactory* factory = VEKHostState::FindExtension(impl, iid)) {
    VEKBaseUnknown* extension = (*factory)();
    if (!extension) return E_OUTOFMEMORY;
    extension->SetImpl(impl);
    *out = extension;
    return S_OK;
  }
  // An extension answers for the object it extends.
  if (impl != this) return impl->QueryInterface(iid, out);
  return E_NOINTERFACE;
}

unsigned long VEKBaseUnknown::AddRef() { return ++refCount_; }

unsigned long VEKBaseUnknown::Release() {
  if (refCount_ == 0) {
    VEKHostState::Fault("Release of a component with no reference left");
    return 0;
  }
  unsigned long left = --refCount_;
  if (left == 0) delete this;
  return left;
}

// Not implemented: the out parameters are left as they were.
HRESULT VEKBaseUnknown::GetTypeInfoCount(unsigned int*) { return E_NOTIMPL; }
HRESULT VEKBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void**) { return E_NOTIMPL; }
HRESULT VEKBaseUnknown::GetIDsOfNames(const IID&, char**, unsigned int, unsigned long, long*) { return E_NOTIMPL; }
HRESULT VEKBaseUnknown::Invoke(long, const IID&, unsigned long, unsigned short, void*, void*, void*, unsigned int*) {
  return E_NOTIMPL;
}

VEKBaseUnknown* VEKBaseUnknown::QueryInterface(const char* interfaceName) {
  const IID* iid = VEKDictionary::FindInterfaceId(interfaceName);
  if (!iid) return nullptr;
  void* out = nullptr;
  if (QueryInterface(*iid, &out) < 0) return nullptr;
  return static_cast<VEKBaseUnknown*>(out);
}

VEKMetaClass* VEKBaseUnknown::GetMetaObject() const { return MetaObject(); }
const char* VEKBaseUnknown::IsA() const {
  VEKMetaClass* meta = GetMetaObject();
  return meta ? meta->GetName() : "";
}
int VEKBaseUnknown::IsAKindOf(const char* className) const {
  VEKMetaClass* meta = GetMetaObject();
  return meta ? meta->IsAKindOf(className) : 0;
}
VEKBaseUnknown* VEKBaseUnknown::GetImpl(int) const { return impl_ ? impl_ : const_cast<VEKBaseUnknown*>(this); }
void VEKBaseUnknown::SetImpl(VEKBaseUnknown* impl, int) {
  if (impl == this) impl = nullptr;
  if (impl) impl->AddRef();
  VEKBaseUnknown* old = impl_;
  impl_ = impl;
  if (old) old->Release();
}
int VEKBaseUnknown::IsNull() const { return 0; }
int VEKBaseUnknown::IsEqual(VEKBaseUnknown* other) const { return VEKSameIdentity(this, other) ? 1 : 0; }
void VEKBaseUnknown::ChangeComponentState(int, int, int) {}

VEKMetaClass* VEKBaseUnknown::MetaObject() {
  static VEKMetaClass* meta = nullptr;  // made again if its allocation failed
  if (!meta) meta = new VEKMetaClass(&IID_VEKBaseUnknown, "VEKBaseUnknown", nullptr, nullptr, VEKTypeOfClass_Interface);
  return meta;
}
const IID& VEKBaseUnknown::ClassId() { return IID_VEKBaseUnknown; }
const char* VEKBaseUnknown::ClassName() { return "VEKBaseUnknown"; }

void* VEKBaseUnknown::operator new(std::size_t size) noexcept { return VEKHostState::AllocateComponent(size); }
void VEKBaseUnknown::operator delete(void* block, std::size_t size) noexcept {
  VEKHostState::FreeComponent(block, size);
}

const char* VEKBaseUnknown::GetLateType() const { return lateType_ ? lateType_ : IsA(); }

bool VEKSameIdentity(const VEKBaseUnknown* a, const VEKBaseUnknown* b) {
  if (!a || !b) return a == b;
  return a->GetImpl(0) == b->GetImpl(0);
}
