// Metaclasses: the description of a class, and the classes the host makes
// on demand by name.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "VEKHostInternal.h"
#include "VEKObjectModel.h"

// The two class identifiers the host defines share their first fifteen bytes and differ only in
// the last, so a comparison or hash must take in all 16 bytes.
const CLSID CLSID_VEKMetaClass = {0x8BF1A5E0, 0x2C1B, 0x4D0E, {0x9A, 0x51, 0x10, 0x00, 0x00, 0x00, 0x00, 0x02}};

namespace {
// fct_RetrieveMetaObject's classes, by name; kept for the process life.
std::map<std::string, VEKMetaClass*>& Retrieved() {
  // Made on first use and never deleted, so a lookup by name still works while static objects are
  // being destroyed.
  static auto* retrieved = new std::map<std::string, VEKMetaClass*>;
  return *retrieved;
}
}  // namespace

VEKMetaClass::VEKMetaClass(const IID* classId, const char* className, VEKMetaClass* base, VEKMetaClass* second,
                           ENUMTypeOfClass typeOfClass)
    : classId_(classId ? classId : &ownClassId_),
      name_(VEKHostState::CopyText(className ? className : "")),
      base_(base),
      second_(second),
      typeOfClass_(typeOfClass) {
  VEKHostTesting::MetaClassConstruction made{};
  if (classId) made.classId = *classId;
  made.classIdAddress = reinterpret_cast<std::uintptr_t>(classId);
  if (className) made.className = className;
  made.base = base;
  made.second = second;
  made.typeOfClass = typeOfClass;
  made.made = this;
  VEKHostState::RecordMetaClassConstruction(std::move(made));
  for (const VEKMetaClass* m = this; m; m = m->base_) {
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

void VEKMetaClass::SetFWname(const char* frameworkName) {
  VEKHostTesting::DictionaryCall call{};
  call.what = "SetFWname";
  VEKHostState::LogIds(call, classId_, nullptr);
  call.className = name_ ? name_ : "";
  call.metaClass = this;
  call.text = frameworkName ? frameworkName : "";
  VEKHostState::LogDictionaryCall(call);
  std::free(fwName_);
  fwName_ = VEKHostState::CopyText(frameworkName);
}

int VEKMetaClass::IsAKindOf(const char* className) const {
  if (!className) return 0;
  for (const VEKMetaClass* m = this; m; m = m->base_)
    if (VEKHostState::SameText(m->name_, className)) return 1;
  return 0;
}

bool VEKMetaClass::DescribesByChain(const IID& iid) const {
  // Equal addresses settle the match at once; the comparison by value catches a caller that holds
  // its own copy of the identifier.
  for (const VEKMetaClass* m = this; m; m = m->base_)
    if (m->classId_ == &iid || *m->classId_ == iid) return true;
  return false;
}

// Every call is recorded with what it was given (VEKHostTesting::MetaObjectRequests).
VEKMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass typeOfClass, VEKMetaClass* base,
                                     const char* extendedName, const char* frameworkName, std::size_t instanceSize) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  const auto retrieve = [&]() -> VEKMetaClass* {
    std::string name = className ? className : "";
    auto& retrieved = Retrieved();
    auto it = retrieved.find(name);
    if (it != retrieved.end()) return it->second;
    VEKMetaClass* meta = new VEKMetaClass(nullptr, name.c_str(), base, nullptr, typeOfClass);
    if (!meta) return nullptr;
    // A class identifier of the host's making: FNV-1a of the name, spread.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    meta->ownClassId_.Data1 = static_cast<std::uint32_t>(h >> 32);
    meta->ownClassId_.Data2 = static_cast<std::uint16_t>(h >> 16);
    meta->ownClassId_.Data3 = static_cast<std::uint16_t>(h);
    for (int i = 0; i < 8; ++i) meta->ownClassId_.Data4[i] = static_cast<std::uint8_t>(h >> (i * 8));
    meta->fwName_ = VEKHostState::CopyText(frameworkName);
    meta->instanceSize_ = instanceSize;
    retrieved.emplace(name, meta);
    return meta;
  };
  VEKHostTesting::MetaObjectRequest request{};
  if (className) request.className = className;
  request.typeOfClass = typeOfClass;
  request.base = base;
  if (extendedName) request.extendedName = extendedName;
  if (frameworkName) request.frameworkName = frameworkName;
  request.instanceSize = instanceSize;
  request.result = retrieve();
  VEKHostState::RecordMetaObjectRequest(request);
  return request.result;
}
