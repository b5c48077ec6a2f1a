// A consumer linked against the module's DLL (Windows only): what it reaches
// through its imports is the module's own data, not a copy of it, and the
// target is LLP64 as the code must allow for.
#include <gtest/gtest.h>

#include <string>

#include "ModuleLoader.h"
#include "VEKAuthoringCompassTreeUpdateAdapter.h"
#include "VEKIGraphContainerAccess.h"

static_assert(sizeof(long) == 4 && sizeof(void*) == 8, "the Windows build is LLP64");
static_assert(sizeof(HRESULT) == 4, "a result code is 32 bits on Windows");

namespace {

void* Export(const char* name) {
  std::string why;
  void* module = vek_sandbox::OpenLibrary(VEK_MODULE_NAME, vek_sandbox::SymbolScope::Local, why);
  EXPECT_NE(module, nullptr) << why;
  return module ? vek_sandbox::FindSymbol(module, name) : nullptr;
}

TEST(ModuleImport, ImportedDataIsTheModulesOwn) {
  EXPECT_EQ(Export("g_bIsOneQuadrantActivated"), static_cast<void*>(&g_bIsOneQuadrantActivated));
  EXPECT_EQ(Export("IID_VEKIGraphContainerAccess"), static_cast<const void*>(&IID_VEKIGraphContainerAccess));
  EXPECT_EQ(Export("_ZN24VEKIGraphContainerAccess11meta_objectE"),
            static_cast<void*>(&VEKIGraphContainerAccess::meta_object));
  // Made when the DLL was loaded, before this program's own code ran.
  ASSERT_NE(VEKIGraphContainerAccess::meta_object, nullptr);
  EXPECT_EQ(&VEKIGraphContainerAccess::ClassId(), &IID_VEKIGraphContainerAccess);
}

TEST(ModuleImport, TheFlagIsOneObjectForTheModuleAndItsConsumers) {
  auto* flag = static_cast<unsigned char*>(Export("g_bIsOneQuadrantActivated"));
  ASSERT_NE(flag, nullptr);
  const unsigned char before = *flag;
  *flag = static_cast<unsigned char>(before ^ 1);
  EXPECT_EQ(g_bIsOneQuadrantActivated, before ^ 1);
  *flag = before;
}

}  // namespace
