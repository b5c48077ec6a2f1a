// Loads the built module the way the host does and checks what it offers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModuleLoader.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace {

using vek_sandbox::FindSymbol;

// The module as the host loads it (dlopen or LoadLibrary); it stays loaded.
void* LoadModule() {
  std::string why;
  void* module = vek_sandbox::OpenLibrary(VEK_MODULE_PATH, vek_sandbox::SymbolScope::Local, why);
  EXPECT_NE(module, nullptr) << why;
  return module;
}

TEST(ModuleLoad, MarkerFoundUndecoratedAndGivesOne) {
  void* module = LoadModule();
  ASSERT_NE(module, nullptr);
  using Marker = int (*)();
  auto marker = vek_sandbox::AsFunction<Marker>(FindSymbol(module, "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 1);
  EXPECT_EQ(marker(), 1);
}

// Loading the module declares VEKIGraphContainerAccess to the host: its
// metaclass is made and entered in the dictionary, named after the module,
// and the dictionary filler enters it again. The module stays loaded: the
// host keeps the metaclass, which points at the module's identifier, for the
// life of the process.
TEST(ModuleLoad, DeclaresGraphContainerAccessToTheHostDictionary) {
  void* module = LoadModule();
  ASSERT_NE(module, nullptr);
  auto* iid = static_cast<const IID*>(FindSymbol(module, "IID_VEKIGraphContainerAccess"));
  ASSERT_NE(iid, nullptr);
  const IID expected = {0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};
  EXPECT_TRUE(*iid == expected);

  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->GetFWname(), "VEKCompassNavigator");
  EXPECT_STREQ(meta->GetName(), "VEKIGraphContainerAccess");
  EXPECT_EQ(&meta->GetClassId(), iid);
  EXPECT_EQ(meta->GetBase(), VEKBaseUnknown::MetaObject());

  using MetaObjectFn = VEKMetaClass* (*)();
  auto metaObject =
      vek_sandbox::AsFunction<MetaObjectFn>(FindSymbol(module, "_ZN24VEKIGraphContainerAccess10MetaObjectEv"));
  ASSERT_NE(metaObject, nullptr);
  EXPECT_EQ(metaObject(), meta);

  std::vector<std::string> order;
  for (const auto& call : VEKHostTesting::DictionaryCalls())
    if (call.iid && *call.iid == *iid) order.push_back(call.what);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()),
            (std::vector<std::string>{"AddDictionary", "SetFWname", "VEKFillDictionary"}));
}

}  // namespace
