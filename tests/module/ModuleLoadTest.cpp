// Loads the built module the way the host does and checks what it offers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
