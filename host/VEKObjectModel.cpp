/*
 * Implements the component model: reference counts, interface queries, metaclasses, the dictionary
 * and the handle that holds a reference. Modules enter their interfaces and extensions in one
 * process-wide dictionary. A query first asks the component's metaclass, then looks there for an
 * extension of the object behind the component, and finally passes on to that object if the
 * component is itself an extension. An extension holds a reference on the object it extends, and
 * identity is decided by that object. Metaclasses are linked through their base pointers, and
 * tests by name or identifier walk that chain.
 */
#include "VEKObjectModel.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "VEKHostInternal.h"
#include "VEKHostTesting.h"

const IID IID_VEKBaseUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_VEKBaseUnknown = {0x8BF1A5E0, 0x2C1B, 0x4D0E, {0x9A, 0x51, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01}};
const CLSID CLSID_VEKMetaClass = {0x8BF1A5E0, 0x2C1B, 0x4D0E, {0x9A, 0x51, 0x10, 0x00, 0x00, 0x00, 0x00, 0x02}};

void ThrowErrorNullVar() { throw VEKNullVarError(); }

namespace {

// The copy comes from malloc and must be released with free. Null is returned for null text and
// also when the allocation fails.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Null matches nothing, not even another null.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

struct ExtensionEntry {
  std::string lateType;
  VEKExtensionFactory factory;
};

// Spreads all 16 bytes: the host's identifiers often differ in the last one.
std::uint64_t SpreadIID(const IID& iid) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  // On a little-endian machine the last byte of an identifier is the top byte of high, and
  // multiplying moves it only into the top eight bits of the product. FilterBit takes the top six
  // bits, so neighbouring identifiers can still get different filter bits.
  std::memcpy(&low, &iid, 8);
  std::memcpy(&high, reinterpret_cast<const unsigned char*>(&iid) + 8, 8);
  return (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full);
}

struct IIDHash {
  // The lowest 16 bits of the products depend only on the lowest 16 bits of each half, so they are
  // dropped.
  std::size_t operator()(const IID& iid) const { return static_cast<std::size_t>(SpreadIID(iid) >> 16); }
};

// One bit of 64 per identifier: most queries are for interfaces that no late
// type extends, and a clear bit answers them without a lookup.
std::uint64_t FilterBit(const IID& iid) { return std::uint64_t{1} << (SpreadIID(iid) >> 58); }

// The extensions of each interface, in the order they were added.
using ExtensionIndex = std::unordered_map<IID, std::vector<ExtensionEntry>, IIDHash>;

struct Dictionary {
  std::vector<std::pair<IID, VEKMetaClass*>> interfaces;
  ExtensionIndex extensions;
  // May have a bit set for an interface nobody extends, since different identifiers can share one
  // of the 64 bits, but never lacks the bit of an extended one.
  std::uint64_t extendedFilter = 0;                // the FilterBit of every key of extensions
  std::map<std::string, VEKMetaClass*> retrieved;  // fct_RetrieveMetaObject's classes
  std::vector<VEKHostTesting::DictionaryCall> calls;
};

Dictionary& TheDictionary() {
  static Dictionary* dictionary = new Dictionary;  // lives as long as the process
  return *dictionary;
}

// Zero before any initialiser runs: a program may set it before the module loads.
VEKHostTesting::DictionaryListener g_dictionaryListener = nullptr;

void LogDictionaryCall(const VEKHostTesting::DictionaryCall& call) {
  // The call is logged before the listener runs. The listener gets the caller's object, not the
  // stored copy, so further calls logged from inside it cannot move what it is reading.
  TheDictionary().calls.push_back(call);
  if (g_dictionaryListener) g_dictionaryListener(call);
}

void EnterInterface(const IID* iid, VEKMetaClass* meta) {
  if (!iid) return;
  for (auto& entry : TheDictionary().interfaces)
    if (entry.first == *iid) {
      // An identifier entered twice keeps one entry, and the later metaclass replaces the earlier
      // one.
      entry.second = meta;
      return;
    }
  TheDictionary().interfaces.emplace_back(*iid, meta);
}

// False when no late type offers an extension for iid (most queries that
// fail); true when one may.
bool MayBeExtended(const IID& iid) { return (TheDictionary().extendedFilter & FilterBit(iid)) != 0; }

// An extension for impl's own late type comes first; else the first added
// for a class impl is a kind of.
const ExtensionEntry* FindExtension(const VEKBaseUnknown* impl, const IID& iid) {
  const Dictionary& dictionary = TheDictionary();
  // A clear bit proves there is no extension; a set bit may belong to another identifier, so the
  // map still has to be asked.
  if (!(dictionary.extendedFilter & FilterBit(iid))) return nullptr;
  auto found = dictionary.extensions.find(iid);
  if (found == dictionary.extensions.end()) return nullptr;
  // Two passes, so that an exact late type wins even over a base class entered earlier. The
  // returned pointer goes into the dictionary's vector and holds only until extensions of this
  // interface are added or removed.
  const char* lateType = impl->GetLateType();
  for (const auto& e : found->second)
    if (SameText(e.lateType.c_str(), lateType)) return &e;
  for (const auto& e : found->second)
    if (impl->IsAKindOf(e.lateType.c_str())) return &e;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
VEKBaseUnknown::VEKBaseUnknown() { ++VEKHostState::liveComponents; }

// Only the late type is copied. The reference count and impl_ belong to each object alone.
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
  // Gives back the reference SetImpl took. impl_ is cleared first, so nothing run by that Release
  // finds the old pointer.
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
// Only the outermost query checks the out pointer; queries made while it runs are exempt. The
// depth is counted even for a null out, which keeps it in step with the destructor.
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
  if (!g_vekCountHostCalls && queryDepth == 0 && out && !*out) {
    // The metaclass is asked for once a query, on either path.
    VEKMetaClass* meta = GetMetaObject();
    if (meta && meta->Describes(iid)) {
      AddRef();
      *out = this;
      return S_OK;
    }
    // Nor an interface that no extension offers, of an object that extends
    // nothing: the answer is no, and the out pointer stays as it was.
    if (meta && !(iid == IID_VEKBaseUnknown) && !MayBeExtended(iid) && GetImpl(0) == this) return E_NOINTERFACE;
    // Passing true means the metaclass has already been asked for, so a null one is taken as
    // missing and not requested again.
    return FullQueryInterface(iid, out, meta, true);
  }
  return FullQueryInterface(iid, out, nullptr, false);
}

HRESULT VEKBaseUnknown::FullQueryInterface(const IID& iid, void** out, VEKMetaClass* given, bool asked) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKHostState::QueryArrival arrival(out, "QueryInterface");
  if (!out) return E_POINTER;
  // A metaclass that could not be made (out of memory) describes nothing.
  VEKMetaClass* meta = asked ? given : GetMetaObject();
  // IID_VEKBaseUnknown is answered even by a component whose metaclass could not be made.
  if (iid == IID_VEKBaseUnknown || (meta && meta->Describes(iid))) {
    AddRef();
    *out = this;
    return S_OK;
  }
  // For an extension this is the object it extends, so one extension can lead to another of the
  // same object.
  VEKBaseUnknown* impl = GetImpl(0);
  if (const ExtensionEntry* entry = FindExtension(impl, iid)) {
    // No AddRef follows: the caller receives the reference the extension was made with. SetImpl
    // then makes the extension hold impl, so the object lives at least as long as its extension.
    VEKBaseUnknown* extension = entry->factory();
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
  // The count is unsigned, so going below zero would wrap to a huge value and the component would
  // never be destroyed.
  if (refCount_ == 0) {
    VEKHostState::Fault("Release of a component with no reference left");
    return 0;
  }
  // The new count is kept in a local because the member is gone once delete this has run.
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

// On success the caller owns a reference to the result. Null stands for an unknown name as well as
// for an interface the component does not offer.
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
  // An object that held a reference on itself could never reach count 0.
  if (impl == this) impl = nullptr;
  // The new object is referenced before the old one is released; if both are the same, releasing
  // first could destroy it.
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

// Since this operator is noexcept, a null result makes the new expression yield null without
// running the constructor, so callers test the pointer instead of catching bad_alloc.
void* VEKBaseUnknown::operator new(std::size_t size) noexcept { return VEKHostState::AllocateComponent(size); }
void VEKBaseUnknown::operator delete(void* block, std::size_t size) noexcept {
  VEKHostState::FreeComponent(block, size);
}

const char* VEKBaseUnknown::GetLateType() const { return lateType_ ? lateType_ : IsA(); }

bool VEKSameIdentity(const VEKBaseUnknown* a, const VEKBaseUnknown* b) {
  // Two nulls are the same, and null differs from any component. Otherwise the objects behind both
  // are compared: two extensions of one object are equal to each other and to the object itself.
  if (!a || !b) return a == b;
  return a->GetImpl(0) == b->GetImpl(0);
}

// ---------------------------------------------------------------------------
VEKObject::VEKObject(const char* lateType, const char*) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  // The object keeps its own copy, so the caller's text may go away after construction. If copying
  // fails an empty text is passed on, never null.
  ownedLateType_ = CopyText(lateType ? lateType : "");
  SetLateType(ownedLateType_ ? ownedLateType_ : "");
}
VEKObject::~VEKObject() { std::free(ownedLateType_); }
VEKMetaClass* VEKObject::MetaObject() {
  static VEKMetaClass* meta = nullptr;  // made again if its allocation failed
  if (!meta)
    meta = fct_RetrieveMetaObject("VEKObject", VEKTypeOfClass_Implementation, VEKBaseUnknown::MetaObject(), "VEKNull",
                                  "VEKHost", sizeof(VEKObject));
  return meta;
}
VEKMetaClass* VEKObject::GetMetaObject() const { return MetaObject(); }

// ---------------------------------------------------------------------------
VEKMetaClass::VEKMetaClass(const IID* classId, const char* className, VEKMetaClass* base, VEKMetaClass* second,
                           ENUMTypeOfClass typeOfClass)
    : classId_(classId ? classId : &ownClassId_),
      name_(CopyText(className ? className : "")),
      base_(base),
      second_(second),
      typeOfClass_(typeOfClass) {
  for (const VEKMetaClass* m = this; m; m = m->base_) {
    // Reached only when the table is full and another class is still to come, so a chain of
    // exactly kAnswers classes keeps its real count.
    if (answerCount_ == kAnswers) {
      answerCount_ = -1;
      break;
    }
    answers_[answerCount_++] = m->classId_;
  }
}

VEKMetaClass::~VEKMetaClass() {
  std::free(name_);
  std::free(fwName_);
}

void* VEKMetaClass::operator new(std::size_t size) noexcept { return VEKHostState::AllocateComponent(size); }
void VEKMetaClass::operator delete(void* block, std::size_t size) noexcept { VEKHostState::FreeComponent(block, size); }

namespace {
// Copies of the identifiers and their addresses; zero for none.
void LogIds(VEKHostTesting::DictionaryCall& call, const IID* iid, const IID* clsid) {
  if (iid) call.iid = *iid;
  if (clsid) call.clsid = *clsid;
  call.iidAddress = reinterpret_cast<std::uintptr_t>(iid);
  call.clsidAddress = reinterpret_cast<std::uintptr_t>(clsid);
}
}  // namespace

void VEKMetaClass::SetFWname(const char* frameworkName) {
  VEKHostTesting::DictionaryCall call{};
  call.what = "SetFWname";
  LogIds(call, classId_, nullptr);
  call.className = name_ ? name_ : "";
  call.metaClass = this;
  call.text = frameworkName ? frameworkName : "";
  // A listener called from here still sees the previous framework name, because fwName_ is
  // replaced afterwards.
  LogDictionaryCall(call);
  std::free(fwName_);
  fwName_ = CopyText(frameworkName);
}

int VEKMetaClass::IsAKindOf(const char* className) const {
  if (!className) return 0;
  for (const VEKMetaClass* m = this; m; m = m->base_)
    if (SameText(m->name_, className)) return 1;
  return 0;
}

bool VEKMetaClass::DescribesByChain(const IID& iid) const {
  for (const VEKMetaClass* m = this; m; m = m->base_)
    if (m->classId_ == &iid || *m->classId_ == iid) return true;
  return false;
}

VEKMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass typeOfClass, VEKMetaClass* base,
                                     const char*, const char* frameworkName, std::size_t instanceSize) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  std::string name = className ? className : "";
  auto& retrieved = TheDictionary().retrieved;
  auto it = retrieved.find(name);
  if (it != retrieved.end()) return it->second;
  VEKMetaClass* meta = new VEKMetaClass(nullptr, name.c_str(), base, nullptr, typeOfClass);
  // A failed allocation is not entered in the map, so the next request for the name tries again.
  if (!meta) return nullptr;
  // A class identifier of the host's making: FNV-1a of the name, spread.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  meta->ownClassId_.Data1 = static_cast<std::uint32_t>(h >> 32);
  meta->ownClassId_.Data2 = static_cast<std::uint16_t>(h >> 16);
  meta->ownClassId_.Data3 = static_cast<std::uint16_t>(h);
  for (int i = 0; i < 8; ++i) meta->ownClassId_.Data4[i] = static_cast<std::uint8_t>(h >> (i * 8));
  meta->fwName_ = CopyText(frameworkName);
  meta->instanceSize_ = instanceSize;
  retrieved.emplace(name, meta);
  return meta;
}

// ---------------------------------------------------------------------------
info_dic* AddDictionary(const IID* iid, const IID* clsid, const char* className, const char* functionName, const char*,
                        VEKMetaClass* metaClass, const char*, void*, int v1, int v2, int v3, const char*) {
  VEKHostTesting::DictionaryCall call{};
  call.what = "AddDictionary";
  LogIds(call, iid, clsid);
  call.className = className ? className : "";
  call.functionName = functionName ? functionName : "";
  call.metaClass = metaClass;
  call.values[0] = v1;
  call.values[1] = v2;
  call.values[2] = v3;
  // Logged before the interface is entered, so a listener that looks it up at this moment does not
  // yet find this registration.
  LogDictionaryCall(call);
  EnterInterface(iid, metaClass);
  return reinterpret_cast<info_dic*>(metaClass);
}

VEKFillDictionary::VEKFillDictionary(const IID& iid, const IID& clsid, VEKMetaClass* metaClass, void*) {
  VEKHostTesting::DictionaryCall call{};
  call.what = "VEKFillDictionary";
  LogIds(call, &iid, &clsid);
  call.className = metaClass ? metaClass->GetName() : "";
  call.metaClass = metaClass;
  LogDictionaryCall(call);
  // Ends in the same table as AddDictionary, so for one identifier the later of the two
  // registrations counts.
  EnterInterface(&iid, metaClass);
}

VEKMetaClass* VEKDictionary::FindInterface(const IID& iid) {
  for (const auto& entry : TheDictionary().interfaces)
    if (entry.first == iid) return entry.second;
  return nullptr;
}

const IID* VEKDictionary::FindInterfaceId(const char* interfaceName) {
  // The result points to the metaclass's own identifier, not to the table's key. Entries without a
  // metaclass have no name and are skipped.
  for (const auto& entry : TheDictionary().interfaces)
    if (entry.second && SameText(entry.second->GetName(), interfaceName)) return &entry.second->GetClassId();
  return nullptr;
}

void VEKDictionary::AddExtension(const char* lateType, const IID& iid, VEKExtensionFactory factory) {
  // Leaves one entry per late type and interface. Adding again moves it to the end: A, B, then A
  // again gives the order B, A, which matters for FindExtension's second pass. The filter bit is
  // set last because the removal may have cleared it.
  RemoveExtension(lateType, iid);
  Dictionary& dictionary = TheDictionary();
  dictionary.extensions[iid].push_back({lateType ? lateType : "", std::move(factory)});
  dictionary.extendedFilter |= FilterBit(iid);
}

void VEKDictionary::RemoveExtension(const char* lateType, const IID& iid) {
  Dictionary& dictionary = TheDictionary();
  auto found = dictionary.extensions.find(iid);
  if (found == dictionary.extensions.end()) return;
  std::vector<ExtensionEntry>& entries = found->second;
  const std::string name = lateType ? lateType : "";
  for (auto it = entries.begin(); it != entries.end();) it = it->lateType == name ? entries.erase(it) : it + 1;
  // While another late type still extends the interface, its filter bit has to stay.
  if (!entries.empty()) return;
  dictionary.extensions.erase(found);
  // The bit cannot simply be cleared, as another interface may share it, so the filter is built
  // again from the keys that are left.
  dictionary.extendedFilter = 0;
  for (const auto& entry : dictionary.extensions) dictionary.extendedFilter |= FilterBit(entry.first);
}

bool VEKDictionary::HasExtension(const char* lateType, const IID& iid) {
  const Dictionary& dictionary = TheDictionary();
  auto found = dictionary.extensions.find(iid);
  if (found == dictionary.extensions.end()) return false;
  const std::string name = lateType ? lateType : "";
  for (const auto& e : found->second)
    if (e.lateType == name) return true;
  return false;
}

const std::vector<VEKHostTesting::DictionaryCall>& VEKHostTesting::DictionaryCalls() { return TheDictionary().calls; }
void VEKHostTesting::SetDictionaryListener(DictionaryListener listener) { g_dictionaryListener = listener; }

// ---------------------------------------------------------------------------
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
  // Swapping changes no counts. The reference held before moves to other and is released when
  // other is destroyed or assigned anew.
  std::swap(p_, other.p_);
  return *this;
}
VEKBaseUnknown_var& VEKBaseUnknown_var::operator=(VEKBaseUnknown* p) {
  // Taking the new reference first makes assigning the same pointer harmless. p_ is set before the
  // old component is released, so a destructor that looks at this handle finds the new value.
  if (p) p->AddRef();
  VEKBaseUnknown* old = p_;
  p_ = p;
  if (old) old->Release();
  return *this;
}
// Takes over a reference the caller already owns, such as one from QueryInterface, without adding
// another. Detach is the reverse: the caller must then release it.
VEKBaseUnknown_var VEKBaseUnknown_var::Adopt(VEKBaseUnknown* p) noexcept {
  VEKBaseUnknown_var h;
  h.p_ = p;
  return h;
}
VEKBaseUnknown* VEKBaseUnknown_var::Detach() noexcept {
  VEKBaseUnknown* p = p_;
  p_ = nullptr;
  return p;
}
// Compares identity, not addresses, so a handle on an extension equals the object it extends.
int VEKBaseUnknown_var::operator==(VEKBaseUnknown* other) const { return VEKSameIdentity(p_, other) ? 1 : 0; }
VEKBaseUnknown* VEKBaseUnknown_var::operator->() const {
  // A null handle throws VEKNullVarError here, before the pointer can be used.
  if (!p_) ::ThrowErrorNullVar();
  return p_;
}
