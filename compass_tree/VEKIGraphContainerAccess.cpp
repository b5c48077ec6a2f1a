#include "VEKIGraphContainerAccess.h"

const IID IID_VEKIGraphContainerAccess = {0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};

VEKMetaClass* VEKIGraphContainerAccess::meta_object = nullptr;

VEKIGraphContainerAccess::VEKIGraphContainerAccess() = default;
VEKIGraphContainerAccess::VEKIGraphContainerAccess(const VEKIGraphContainerAccess& other) = default;
// Moves copy: VEKBaseUnknown has no moves of its own.
VEKIGraphContainerAccess::VEKIGraphContainerAccess(VEKIGraphContainerAccess&& other) noexcept : VEKBaseUnknown(other) {}
VEKIGraphContainerAccess& VEKIGraphContainerAccess::operator=(const VEKIGraphContainerAccess& other) = default;
VEKIGraphContainerAccess& VEKIGraphContainerAccess::operator=(VEKIGraphContainerAccess&& other) noexcept {
  VEKBaseUnknown::operator=(other);
  return *this;
}
VEKIGraphContainerAccess::~VEKIGraphContainerAccess() = default;

// Made during the module's static initialisation; every later call only reads
// meta_object. When no metaclass can be allocated there is no dictionary
// entry, and the next call tries again.
VEKMetaClass* VEKIGraphContainerAccess::MetaObject() {
  if (meta_object) return meta_object;
  VEKMetaClass* meta = new VEKMetaClass(&IID_VEKIGraphContainerAccess, "VEKIGraphContainerAccess",
                                        VEKBaseUnknown::MetaObject(), nullptr, static_cast<ENUMTypeOfClass>(8));
  if (!meta) return nullptr;
  meta_object = meta;
  AddDictionary(&IID_VEKIGraphContainerAccess, &CLSID_VEKMetaClass, "VEKIGraphContainerAccess", "MetaObject", nullptr,
                meta, nullptr, nullptr, 1, 0, 2, nullptr);
  meta_object->SetFWname("VEKCompassNavigator");
  return meta_object;
}

// Without a metaclass (no memory at all) the identifier and name are still
// the interface's own.
const IID& VEKIGraphContainerAccess::ClassId() {
  VEKMetaClass* meta = meta_object ? meta_object : MetaObject();
  return meta ? meta->GetClassId() : IID_VEKIGraphContainerAccess;
}

const char* VEKIGraphContainerAccess::ClassName() {
  VEKMetaClass* meta = meta_object ? meta_object : MetaObject();
  return meta ? meta->GetName() : "VEKIGraphContainerAccess";
}
