// Components whose late type is given when they are made.
#include <cstdlib>

#include "VEKHostInternal.h"
#include "VEKObjectModel.h"

VEKObject::VEKObject(const char* lateType, const char*) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  ownedLateType_ = VEKHostState::CopyText(lateType ? lateType : "");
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
