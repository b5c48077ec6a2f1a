// Loads the built module the way the host does and checks what it offers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace {

TEST(ModuleLoad, MarkerFoundUndecoratedAndGivesOne) {
  void* module = dlopen(VEK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using Marker = int (*)();
  auto marker = reinterpret_cast<Marker>(dlsym(module, "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator"));
  ASSERT_NE(marker, nullptr) << dlerror();
  EXPECT_EQ(marker(), 1);
  EXPECT_EQ(marker(), 1);
  dlclose(module);
}

// Loading the module declares VEKIGraphContainerAccess to the host: its
// metaclass is made and entered in the dictionary, named after the module,
// and the dictionary filler enters it again. The module stays loaded
// (RTLD_NODELETE): the host keeps the metaclass, which points at the module's
// identifier, for the life of the process.
TEST(ModuleLoad, DeclaresGraphContainerAccessToTheHostDictionary) {
  void* module = dlopen(VEK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(module, nullptr) << dlerror();
  auto* iid = static_cast<const IID*>(dlsym(module, "IID_VEKIGraphContainerAccess"));
  ASSERT_NE(iid, nullptr) << dlerror();
  const IID expected = {0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};
  EXPECT_TRUE(*iid == expected);

  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->GetFWname(), "VEKCompassNavigator");
  EXPECT_STREQ(meta->GetName(), "VEKIGraphContainerAccess");
  EXPECT_EQ(&meta->GetClassId(), iid);
  EXPECT_EQ(meta->GetBase(), VEKBaseUnknown::MetaObject());

  using MetaObjectFn = VEKMetaClass* (*)();
  auto metaObject = reinterpret_cast<MetaObjectFn>(dlsym(module, "_ZN24VEKIGraphContainerAccess10MetaObjectEv"));
  ASSERT_NE(metaObject, nullptr) << dlerror();
  EXPECT_EQ(metaObject(), meta);

  std::vector<std::string> order;
  for (const auto& call : VEKHostTesting::DictionaryCalls())
    if (call.iid && *call.iid == *iid) order.push_back(call.what);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()),
            (std::vector<std::string>{"AddDictionary", "SetFWname", "VEKFillDictionary"}));
  dlclose(module);
}

}  // namespace
