// Loads the built module the way the host does and checks what it offers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModuleLoader.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace {

// The module, loaded once for the whole program, and what its load did to
// the host. It stays loaded (OpenLibrary never unloads it; the module also
// makes itself resident, which is no host call and so none of what is
// counted here: module_unload_tests checks that step).
struct Load {
  void* module = nullptr;
  std::string error;                                  // why it could not be loaded
  std::vector<VEKHostTesting::DictionaryCall> calls;  // the dictionary calls made by the load, in order
  std::size_t logged = 0;                             // the dictionary's log after the load
  long components = 0;                                // host component and metaclass allocations made by the load
  long live = 0;                                      // components alive after it, less those alive before
  int exitHandlers = 0;                               // registered by it
  int callbacks = 0;                                  // made by it
  int delayed = 0;                                    // destructions it asked for
  int subscriptions = 0;                              // end-of-transaction subscriptions it made
};

const Load& Loaded() {
  static const Load load = [] {
    Load made;
    VEKBaseUnknown::MetaObject();  // the host's own metaclass, there before any module
    const auto& log = VEKHostTesting::DictionaryCalls();
    const std::size_t logged = log.size();
    const long components = VEKHostTesting::ComponentAllocations();
    const long live = VEKHostTesting::LiveComponents();
    const int exitHandlers = VEKHostTesting::ExitHandlerCount();
    const int callbacks = VEKHostTesting::CallbackCount();
    const int delayed = VEKHostTesting::PendingDelayedDestructions();
    const int subscriptions = VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1);
    made.module = vek_sandbox::OpenLibrary(VEK_MODULE_PATH, vek_sandbox::SymbolScope::Local, made.error);
    made.calls.assign(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end());
    made.logged = log.size();
    made.components = VEKHostTesting::ComponentAllocations() - components;
    made.live = VEKHostTesting::LiveComponents() - live;
    made.exitHandlers = VEKHostTesting::ExitHandlerCount() - exitHandlers;
    made.callbacks = VEKHostTesting::CallbackCount() - callbacks;
    made.delayed = VEKHostTesting::PendingDelayedDestructions() - delayed;
    made.subscriptions = VEKHostTesting::SubscriptionCount(VEKApplication::MainApplication(), 1) - subscriptions;
    return made;
  }();
  return load;
}

TEST(ModuleLoad, MarkerFoundUndecoratedAndGivesOne) {
  void* module = Loaded().module;
  ASSERT_NE(module, nullptr) << Loaded().error;
  using Marker = int (*)();
  auto marker =
      vek_sandbox::AsFunction<Marker>(vek_sandbox::FindSymbol(module, "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 1);
  EXPECT_EQ(marker(), 1);
}

// Loading the module declares VEKIGraphContainerAccess to the host, and does
// nothing else: its metaclass is made and entered in the dictionary, named
// after the module, and the dictionary filler enters it again.
TEST(ModuleLoad, DeclaresGraphContainerAccessToTheHostDictionaryAndNothingElse) {
  const Load& load = Loaded();
  ASSERT_NE(load.module, nullptr) << load.error;
  auto* iid = static_cast<const IID*>(vek_sandbox::FindSymbol(load.module, "IID_VEKIGraphContainerAccess"));
  ASSERT_NE(iid, nullptr);
  const IID expected = {0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};
  EXPECT_TRUE(*iid == expected);

  VEKMetaClass* meta = VEKDictionary::FindInterface(*iid);
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(VEKHostTesting::GetFWname(meta), "VEKCompassNavigator");
  EXPECT_STREQ(meta->GetName(), "VEKIGraphContainerAccess");
  EXPECT_EQ(&meta->GetClassId(), iid);
  EXPECT_EQ(VEKHostTesting::GetBase(meta), VEKBaseUnknown::MetaObject());

  using MetaObjectFn = VEKMetaClass* (*)();
  auto metaObject = vek_sandbox::AsFunction<MetaObjectFn>(
      vek_sandbox::FindSymbol(load.module, "_ZN24VEKIGraphContainerAccess10MetaObjectEv"));
  ASSERT_NE(metaObject, nullptr);
  EXPECT_EQ(metaObject(), meta);
  EXPECT_EQ(VEKHostTesting::DictionaryCalls().size(), load.logged) << "asking for the metaclass again entered it again";

  // Exactly these three calls, in this order.
  ASSERT_EQ(load.calls.size(), 3u);
  const VEKHostTesting::DictionaryCall& add = load.calls[0];
  EXPECT_EQ(add.what, "AddDictionary");
  EXPECT_EQ(add.iidAddress, VEKHostTesting::AddressOf(iid));
  EXPECT_TRUE(add.iid == expected);
  EXPECT_EQ(add.clsidAddress, VEKHostTesting::AddressOf(&CLSID_VEKMetaClass));
  EXPECT_EQ(add.className, "VEKIGraphContainerAccess");
  EXPECT_EQ(add.functionName, "MetaObject");
  EXPECT_EQ(add.metaClass, meta);
  EXPECT_EQ(std::vector<int>(add.values, add.values + 3), (std::vector<int>{1, 0, 2}));
  const VEKHostTesting::DictionaryCall& name = load.calls[1];
  EXPECT_EQ(name.what, "SetFWname");
  EXPECT_EQ(name.metaClass, meta);
  EXPECT_EQ(name.text, "VEKCompassNavigator");
  const VEKHostTesting::DictionaryCall& fill = load.calls[2];
  EXPECT_EQ(fill.what, "VEKFillDictionary");
  EXPECT_EQ(fill.iidAddress, VEKHostTesting::AddressOf(iid));
  EXPECT_EQ(fill.clsidAddress, VEKHostTesting::AddressOf(&CLSID_VEKMetaClass));
  EXPECT_EQ(fill.metaClass, meta);

  // Nothing else: the one metaclass made, no component alive, nothing
  // registered with or asked of the host.
  EXPECT_EQ(load.components, 1);
  EXPECT_EQ(load.live, 0);
  EXPECT_EQ(load.exitHandlers, 0);
  EXPECT_EQ(load.callbacks, 0);
  EXPECT_EQ(load.delayed, 0);
  EXPECT_EQ(load.subscriptions, 0);
}

}  // namespace
